// Opening a project document: read and checked into a fresh project first,
// then applied in one step. On any failure the open project stays as it was.
import { readProjectDocument, scenesToMeasure, totalDurationMs, type OpenedDocument } from '../model/document';
import { describeMends } from '../model/documentFields';
import { sessionKeyframes } from '../model/keyframes';
import { lastPathPart, loadableUrl, mediaPath, parentFolder, toForwardSlashes } from '../model/mediaSrc';
import { shiftEvents, sortEvents } from '../model/timing';
import type { Scene, TrackingEvent } from '../model/types';
import { errorMessage, type StoreCore } from '../state/core';
import { STORAGE_KEYS } from '../state/initialState';
import { markEdited, projectOpened } from '../state/transitions';
import { describeDamagedDocument } from './damagedDocument';
import { beginOpen } from './openRequests';
import { warnAboutUnreadableVideos } from './unreadableVideo';

const LOAD_TOAST_ID = 'load-proj';

// Each open has a message of its own. A message taken over from the last open
// keeps that one's clock (the toaster counts down what time it had left), so
// a new "opened!" could close the moment it was shown.
const openMessages = new WeakMap<StoreCore, string>();
let openMessageCount = 0;
function freshOpenMessage(core: StoreCore): string {
  const previous = openMessages.get(core);
  if (previous) core.deps.notify.dismiss(previous);
  const id = `${LOAD_TOAST_ID}-${++openMessageCount}`;
  openMessages.set(core, id);
  return id;
}

/**
 * A scene's separate sound and webcam only when their files exist; a scene
 * stored with the screen video alone plays the session's mixed video once it
 * exists (it was made after the document was last written).
 */
async function withExistingMedia(core: StoreCore, scene: Scene): Promise<Scene> {
  const exists = (path: string) => core.deps.fileExists(path).catch(() => false);
  const keep = async (src: string) => {
    const path = mediaPath(src);
    if (!path) return '';
    return (await exists(path)) ? src : '';
  };
  const video = mediaPath(scene.videoSrc);
  const muxed = video.endsWith('/raw_screen.mp4') ? `${video.slice(0, -'raw_screen.mp4'.length)}muxed_screen.mp4` : '';
  const [audioSrc, webcamSrc, muxedExists] = await Promise.all([
    keep(scene.audioSrc),
    keep(scene.webcamSrc),
    muxed ? exists(muxed) : Promise.resolve(false),
  ]);
  const videoSrc = muxedExists ? loadableUrl(muxed, core.deps.now()) : scene.videoSrc;
  return { ...scene, videoSrc, audioSrc, webcamSrc };
}

/**
 * The project's events: each scene folder's, moved by the scenes before it;
 * the document's own list (older documents) only when the folders have none,
 * and then `inDocument` tells saves to keep them there.
 */
async function trackingEventsOf(
  core: StoreCore,
  doc: OpenedDocument,
  early: EarlyEvents,
): Promise<{ events: TrackingEvent[]; inDocument: boolean }> {
  const read = async (folder: string): Promise<TrackingEvent[]> => {
    try {
      const events = await (sameFolder(folder, early.folder) ? early.events : core.deps.commands.getTrackingEvents(folder));
      return Array.isArray(events) ? events : [];
    } catch (error) {
      console.warn(`[OpenProject] Could not load tracking events from ${folder}:`, error);
      return [];
    }
  };
  let joined: TrackingEvent[] = [];
  if (doc.scenes.length === 0) {
    if (doc.projectFolder) joined = await read(doc.projectFolder);
  } else {
    let offsetMs = 0;
    for (const scene of doc.scenes) {
      const shifted = shiftEvents(await read(scene.sessionDir || doc.projectFolder), offsetMs);
      // concat, not push(...): an hour of 60 Hz moves is more arguments than a call may take.
      joined = joined.length === 0 ? shifted : joined.concat(shifted);
      offsetMs += scene.durationMs;
    }
  }
  if (joined.length === 0 && doc.trackingEvents) return { events: doc.trackingEvents, inDocument: true };
  return { events: sortEvents(joined), inDocument: false };
}

const DEFAULT_DOCUMENT_NAME = 'project.tavletproj';

interface EarlyEvents {
  folder: string;
  events: Promise<TrackingEvent[]>;
}

const folderKey = (path: string) => toForwardSlashes(path).replace(/\/+$/, '');
const sameFolder = (a: string, b: string) => a !== '' && folderKey(a) === folderKey(b);

/**
 * The events of the folder the document lies in, asked for before the
 * document is read: nearly every project's scenes are that folder's, and an
 * hour's events take a while. Another folder's are read once the document
 * names it.
 */
function readEarly(core: StoreCore, path: string): EarlyEvents {
  const folder = /\.(tavletproj|json)$/i.test(path) ? parentFolder(path) : path;
  const events = core.deps.commands.getTrackingEvents(folder);
  events.catch(() => {});
  return { folder, events };
}

/**
 * The document at `path`. A session listed in the library before its first
 * save names a `project.tavletproj` that is not there yet; the folder itself is
 * opened then, and the native side writes the session's default document.
 */
async function loadDocumentOrSession(core: StoreCore, path: string) {
  const { commands } = core.deps;
  try {
    return await commands.loadProjectData(path);
  } catch (error) {
    const folder = path.endsWith(`/${DEFAULT_DOCUMENT_NAME}`) ? path.slice(0, -DEFAULT_DOCUMENT_NAME.length - 1) : '';
    if (!folder || !String(error).startsWith('Project file not found')) throw error;
    return commands.loadProjectData(folder);
  }
}

/** Lengths of the videos of scenes whose stored length is damaged, by scene index. */
async function measureDamagedScenes(core: StoreCore, data: unknown): Promise<Map<number, number>> {
  const measured = await Promise.all(
    scenesToMeasure(data).map(async ({ index, videoPath }) => {
      const secs = await core.deps.getVideoDuration(videoPath).catch(() => 0);
      return [index, Number.isFinite(secs) && secs > 0 ? Math.round(secs * 1000) : 0] as const;
    }),
  );
  return new Map(measured);
}

/** The one message of a document that cannot be opened: the reason and the file. */
export function openFailureMessage(path: string, error: unknown): string {
  const reason = errorMessage(error);
  return reason.includes(path) ? `Could not open project: ${reason}` : `Could not open project: ${reason} (${path})`;
}

/**
 * Opens the document at `path`; `afresh`, its session's recording as a fresh
 * project instead (the document was found damaged beyond mending), to be saved
 * over the document.
 */
export async function loadProject(core: StoreCore, path: string, afresh = false): Promise<boolean> {
  const { deps } = core;
  const epoch = core.getState().projectEpoch;
  const newest = beginOpen(core);
  const message = freshOpenMessage(core);
  deps.notify.loading('Loading project...', { id: message });
  let doc: OpenedDocument;
  let filePath: string;
  let events: { events: TrackingEvent[]; inDocument: boolean };
  let created = false;
  let damagedCopy = '';
  const early = readEarly(core, path);
  try {
    const loaded = afresh ? await deps.commands.openRecordingAfresh(path) : await loadDocumentOrSession(core, path);
    if (afresh) damagedCopy = loaded && 'damagedCopy' in loaded ? String(loaded.damagedCopy) : '';
    filePath = typeof loaded?.path === 'string' && loaded.path !== '' ? loaded.path : path;
    const read = readProjectDocument(loaded?.data, {
      filePath,
      nowMs: deps.now(),
      random: deps.random,
      measuredSceneMs: await measureDamagedScenes(core, loaded?.data),
    });
    if (!read.ok) throw new Error(read.error);
    doc = read.value;
    // The events (the folders' and scene lengths only) are read while the media are checked,
    // and the preview's videos load while the events are still read.
    const [scenes, joined] = await Promise.all([
      Promise.all(doc.scenes.map((scene) => withExistingMedia(core, scene))).then((checked) => {
        if (newest()) deps.preloadVideos(checked.map((scene) => scene.videoSrc));
        return checked;
      }),
      trackingEventsOf(core, doc, early),
    ]);
    doc.scenes = scenes;
    events = joined;
    // A session opened before it had a document gets the zooms its recording would have given it.
    created = loaded?.created === true;
    if (created && doc.keyframes.length === 0) {
      doc.keyframes = sessionKeyframes(events.events, totalDurationMs(doc.scenes), deps.screenSize(), deps.random);
    }
  } catch (error) {
    // A newer open owns the toast and the editor now.
    if (!newest()) return false;
    deps.preloadVideos([]);
    console.error('Failed to load project data:', error);
    // A document no mending opens is told in words, with its recording offered afresh.
    const damaged = afresh ? null : await describeDamagedDocument(core, path, error);
    if (!newest()) return false;
    if (damaged) {
      console.warn(`[OpenProject] ${damaged.path} cannot be read (${damaged.hasRecording ? 'its recording plays' : 'no recording plays'}):`, error);
      deps.notify.dismiss(message);
      core.apply((s) => ({ ...s, damagedDocument: damaged }));
      return false;
    }
    deps.notify.error(openFailureMessage(path, error), { id: message });
    return false;
  }
  // Another project was opened or asked for (or a recording started) while this one loaded.
  if (core.getState().projectEpoch !== epoch || !newest()) {
    if (newest()) {
      deps.preloadVideos([]);
      deps.notify.dismiss(message);
    }
    return false;
  }

  core.apply(projectOpened(doc, filePath, events.events, events.inDocument));
  if (afresh) {
    // Not written yet, and not by autosave: the damaged document stays as it is
    // until the user saves (or edits, and autosave saves); a close asks first.
    core.apply((s) => ({ ...s, saveStatus: 'unsaved' }));
  } else if (created) {
    // The native side wrote the default document without those zooms: autosave writes them.
    core.apply(markEdited);
  }
  const storageFolder = parentFolder(doc.projectFolder);
  if (storageFolder) {
    core.apply((s) => ({ ...s, customOutputDir: storageFolder }));
    try {
      deps.storage?.setItem(STORAGE_KEYS.customOutputDir, storageFolder);
    } catch {
      // Storage refused: the folder still applies for this run.
    }
  }
  if (events.events.length > 0) {
    console.log(`[OpenProject] Successfully restored ${events.events.length} tracking events for cursor!`);
  }
  if (doc.mended.length > 0) {
    // Opened all the same; the file stays as it is until the user edits and saves.
    console.warn(`[OpenProject] Damaged values replaced in ${filePath}:`, doc.mended);
    deps.notify.warning(
      `Project "${doc.projectName}" opened, but ${filePath} held damaged values that were replaced: ${describeMends(doc.mended)}`,
      { id: message },
    );
  } else if (afresh) {
    console.log(`[OpenProject] ${filePath} opened afresh from its recording; the damaged document is kept as ${damagedCopy}`);
    deps.notify.success(
      `Project "${doc.projectName}" opened from its recording. The damaged file is kept beside it as "${lastPathPart(damagedCopy)}".`,
      { id: message },
    );
  } else {
    deps.notify.success(`Project "${doc.projectName}" opened!`, { id: message });
  }

  // Said after the opening's own message, which it must not replace.
  void warnAboutUnreadableVideos(deps, doc.scenes.map((scene) => scene.videoSrc));
  return true;
}

// Opening a recorded session folder as the editor's only scene: its tracking
// events, media and length, and zoom keyframes from its clicks. The timeline
// asks the native side for the waveform itself, after the scene is shown.
import { randomBase36Id } from '../model/ids';
import { sessionKeyframes } from '../model/keyframes';
import { joinPath, loadableUrl, toForwardSlashes } from '../model/mediaSrc';
import { sortEvents } from '../model/timing';
import type { Keyframe, Scene, SceneType, TrackingEvent } from '../model/types';
import type { StoreCore } from '../state/core';
import { recordedSessionLoaded, sessionAppended, type AppendedPart } from '../state/transitions';
import { appendedKeyframes } from './appendEdits';
import { beginOpen } from './openRequests';
import { UNREADABLE_VIDEO_TOAST, unreadableVideoMessage } from './unreadableVideo';

const NO_FOLDER_LENGTH_MS = 20000;
const UNKNOWN_LENGTH_MS = 60000;

const eventTime = (e: TrackingEvent) => (typeof e?.timestamp_ms === 'number' ? e.timestamp_ms : 0);

async function loadMedia(
  core: StoreCore,
  folder: string,
  type: SceneType,
  videoPath: string | undefined,
  events: Promise<TrackingEvent[]>,
  now: number,
): Promise<Scene> {
  const { deps } = core;
  const mic = joinPath(folder, 'mic_track.wav');
  const system = joinPath(folder, 'system_audio_track.wav');
  const muxed = joinPath(folder, 'muxed_screen.mp4');
  const webcam = joinPath(folder, 'raw_webcam.mp4');
  const exists = (path: string) => deps.fileExists(path).catch(() => false);
  const [micExists, systemExists, muxedExists, webcamExists] = await Promise.all([
    exists(mic),
    exists(system),
    videoPath ? Promise.resolve(false) : exists(muxed),
    exists(webcam),
  ]);
  // Only files that exist become sources: a session without a webcam shows no webcam tile.
  const audioPath = micExists ? mic : systemExists ? system : '';
  const video = videoPath ? toForwardSlashes(videoPath) : muxedExists ? muxed : joinPath(folder, 'raw_screen.mp4');
  const audioSrc = audioPath ? loadableUrl(audioPath, now) : '';
  const webcamSrc = webcamExists ? loadableUrl(webcam, now) : '';
  deps.logNle(`[WEBCAM] assigned path=${webcamExists ? webcam : ''} webcamUrl=${webcamSrc}`);

  const durationSecs = await deps.getVideoDuration(video);
  deps.logNle(`[DEBUG DURATION] durSec from ffprobe: ${durationSecs}, videoPath: ${video}`);
  let durationMs = Math.round(durationSecs * 1000);
  if (!(durationSecs > 0)) {
    // A missing, cut-off or damaged file: the session still opens, and the page says why nothing plays.
    deps.notify.error(unreadableVideoMessage(video), { id: UNREADABLE_VIDEO_TOAST });
    const read = await events;
    const lastEvent = read.length > 0 ? eventTime(read[read.length - 1]) : 0;
    durationMs = lastEvent !== 0 ? lastEvent : UNKNOWN_LENGTH_MS;
  }

  return {
    id: randomBase36Id(deps.random),
    sessionDir: folder,
    type,
    videoSrc: loadableUrl(video, now),
    audioSrc,
    webcamSrc,
    durationMs,
  };
}

/**
 * How the session is taken: "open" replaces the project with it; an appended
 * part takes the open project's own folder again after it grew, keeping the
 * project and its edits.
 */
export type SessionLoad = 'open' | AppendedPart;

/**
 * Makes `sessionDir` the editor's only scene. The result is applied in one
 * step, and only when no other project was opened or asked for in the
 * meantime; true when it was applied.
 */
export async function loadRecordedSession(
  core: StoreCore,
  sessionDir: string | undefined,
  type: SceneType = 'record',
  videoPath?: string,
  load: SessionLoad = 'open',
): Promise<boolean> {
  const { deps } = core;
  const epoch = core.getState().projectEpoch;
  const newest = beginOpen(core);
  deps.logNle('[DEBUG APPEND] isAppend=false, resetting accumulatedMs to 0');
  const folder = sessionDir ? toForwardSlashes(sessionDir) : '';

  // The events are read while the media are probed: an hour of them takes a while.
  const reading: Promise<TrackingEvent[]> = folder
    ? deps.commands.getTrackingEvents(folder).then(
        (fetched) => (Array.isArray(fetched) ? fetched : []),
        () => [],
      )
    : Promise.resolve([]);

  const now = deps.now();
  // A finished recording names its video: it loads from now on, while the media are probed and the
  // events read (its player's own loading is what the editor's first frame waits for longest).
  const earlySrc = folder && videoPath && load === 'open' ? loadableUrl(toForwardSlashes(videoPath), now) : null;
  if (earlySrc) deps.preloadVideos([earlySrc]);

  let scene: Scene | null = null;
  if (folder) {
    try {
      scene = await loadMedia(core, folder, type, videoPath, reading, now);
    } catch (error) {
      console.error('[Tavlet] Audio/Video track load fallback:', error);
    }
  }
  // An opened session's video loads while the events are still read; an appended one's player stays.
  if (load === 'open' && newest()) {
    if (scene && scene.videoSrc !== earlySrc) deps.preloadVideos([scene.videoSrc]);
    else if (!scene && earlySrc) deps.preloadVideos([]);
  }
  const events = await reading;
  if (folder) deps.logNle(`[DEBUG APPEND] Fetched events count: ${events.length}`);

  let keyframes: Keyframe[] = [];
  let trackingEvents: TrackingEvent[] | null = null;
  try {
    deps.logNle(`[DEBUG EVENTS] sessionDir=${folder}, rawEvents.length=${events.length}, accumulatedMs=0`);
    if (events.length > 0) {
      trackingEvents = sortEvents(events);
      const first = eventTime(trackingEvents[0]);
      deps.logNle(`[DEBUG EVENTS] First shifted event timestamp: ${first}ms (original: ${first}ms)`);
    }
    if (load === 'open') {
      keyframes = sessionKeyframes(events, scene?.durationMs ?? NO_FOLDER_LENGTH_MS, deps.screenSize(), deps.random);
    } else if (!load.imported) {
      // The project keeps its zooms; the appended take brings those of its own clicks.
      keyframes = appendedKeyframes(events, load.joinMs, deps.screenSize(), deps.random);
    }
    deps.logNle(`[DEBUG EVENTS] Zoom keyframes: ${keyframes.length}, keys: ${JSON.stringify(keyframes.map((k) => k.timeMs))}`);
  } catch (error) {
    console.error('[Tavlet] Failed to load tracking_events.json:', error);
  }

  if (core.getState().projectEpoch !== epoch || !newest()) {
    if (newest() && load === 'open') deps.preloadVideos([]);
    return false;
  }
  if (scene) {
    const session = { scene, trackingEvents, keyframes };
    core.apply(load === 'open' ? recordedSessionLoaded(session) : sessionAppended(session, load));
  } else if (load === 'open') {
    core.apply((s) => ({ ...s, keyframes, trackingEvents: trackingEvents ?? s.trackingEvents }));
  }
  return true;
}

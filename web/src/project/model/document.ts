// The project document: written by the editor with its keys in a fixed order,
// read into a complete, fresh project so that nothing of the project open
// before can mix into the one being opened.
import { newProjectId, randomBase36Id } from './ids';
import {
  AUDIO_NUMBER_RANGES,
  CANVAS_CHOICES,
  CANVAS_COLOR_KEYS,
  CANVAS_NUMBER_RANGES,
  MAX_SCENE_MS,
  MendLog,
  countProblem,
  isColorText,
  readNumber,
} from './documentFields';
import { normalizeKeyframes } from './keyframes';
import { mediaPath, mediaUrlForLoading, parentFolder, toForwardSlashes } from './mediaSrc';
import { normalizeCuts, normalizeTrimRange, sortEvents } from './timing';
import {
  DEFAULT_AUDIO_CONFIG,
  DEFAULT_CANVAS_CONFIG,
  type AudioConfig,
  type CanvasConfig,
  type Cut,
  type Keyframe,
  type ProjectDocument,
  type Scene,
  type StoredScene,
  type TrackingEvent,
  type TrimRange,
} from './types';

export const DOCUMENT_VERSION = '1.0.0';
export const UNTITLED_PROJECT = 'Untitled Project';

/** The editor values a document is made from. */
export interface DocumentSource {
  projectId: string;
  projectName: string;
  /** Kept from the first save; null before it. */
  createdAt: string | null;
  scenes: Scene[];
  keyframes: Keyframe[];
  cuts: Cut[];
  trimRange: TrimRange;
  currentTimeMs: number;
  trackingEvents: TrackingEvent[];
  /**
   * The events exist nowhere but in the document the project was opened
   * from (its session folders have none): saves keep them there. Otherwise
   * they stay in the sessions' tracking_events.json and the document holds
   * only the edit state.
   */
  trackingEventsInDocument?: boolean;
  canvasConfig: CanvasConfig;
  audioConfig: AudioConfig;
}

const CANVAS_KEYS = Object.keys(DEFAULT_CANVAS_CONFIG) as (keyof CanvasConfig)[];
const SCENE_KEYS = ['id', 'sessionDir', 'type', 'videoSrc', 'audioSrc', 'webcamSrc', 'durationMs', 'events'];

export function totalDurationMs(scenes: { durationMs?: unknown }[]): number {
  return scenes.reduce((sum, s) => sum + (typeof s.durationMs === 'number' && Number.isFinite(s.durationMs) ? s.durationMs : 0), 0);
}

function storedScene(scene: Scene): StoredScene {
  const extras = Object.fromEntries(Object.entries(scene).filter(([key]) => !SCENE_KEYS.includes(key)));
  return {
    id: scene.id,
    sessionDir: toForwardSlashes(scene.sessionDir),
    type: scene.type,
    videoSrc: mediaPath(scene.videoSrc),
    audioSrc: mediaPath(scene.audioSrc),
    webcamSrc: mediaPath(scene.webcamSrc),
    durationMs: scene.durationMs,
    ...extras,
  };
}

/** The document of the editor's values; `nowIso` stamps the save (and a first creation). */
export function buildProjectDocument(source: DocumentSource, nowIso: string): ProjectDocument {
  const last = source.scenes[source.scenes.length - 1];
  const canvas = Object.fromEntries(CANVAS_KEYS.map((key) => [key, source.canvasConfig[key]])) as unknown as CanvasConfig;
  const doc: ProjectDocument = {
    version: DOCUMENT_VERSION,
    id: source.projectId,
    name: source.projectName,
    createdAt: source.createdAt ?? nowIso,
    updatedAt: nowIso,
    sessionDir: last ? toForwardSlashes(last.sessionDir) : '',
    durationSecs: totalDurationMs(source.scenes) / 1000,
    scenes: source.scenes.map(storedScene),
    keyframes: source.keyframes,
    cuts: source.cuts,
    trimRange: { inTimeMs: source.trimRange.inTimeMs, outTimeMs: source.trimRange.outTimeMs },
    currentTimeMs: source.currentTimeMs,
    canvasConfig: { ...canvas, webcamPosition: { x: canvas.webcamPosition.x, y: canvas.webcamPosition.y } },
    audioConfig: {
      enhanceAudio: source.audioConfig.enhanceAudio,
      noiseReduction: source.audioConfig.noiseReduction,
      volumeBoost: source.audioConfig.volumeBoost,
    },
  };
  if (source.trackingEventsInDocument && source.trackingEvents.length > 0) {
    // In the document's key order the events come just before the settings.
    const { canvasConfig, audioConfig, ...head } = doc;
    return { ...head, trackingEvents: sortEvents(source.trackingEvents), canvasConfig, audioConfig };
  }
  return doc;
}

export function serializeProjectDocument(doc: ProjectDocument): string {
  return JSON.stringify(doc, null, 2);
}

/** A project opened from a document, complete and independent of what was open. */
export interface OpenedDocument {
  projectId: string;
  projectName: string;
  createdAt: string | null;
  /** The project's session folder (its `sessionDir`, else the document's folder). */
  projectFolder: string;
  canvasConfig: CanvasConfig;
  audioConfig: AudioConfig;
  scenes: Scene[];
  keyframes: Keyframe[];
  cuts: Cut[];
  trimRange: TrimRange;
  /** The document's own events; null when they are to be read from the session folders. */
  trackingEvents: TrackingEvent[] | null;
  /** Places of values that were damaged and replaced on reading ("scenes[0].durationMs"). */
  mended: string[];
}

export type ReadResult = { ok: true; value: OpenedDocument } | { ok: false; error: string };

export interface ReadContext {
  /** The path the document was read from. */
  filePath: string;
  nowMs: number;
  /** Look of a project whose document lacks a setting. */
  baseCanvas?: CanvasConfig;
  random?: () => number;
  /** Lengths measured from the videos of scenes whose stored length is damaged, by scene index. */
  measuredSceneMs?: ReadonlyMap<number, number>;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** Whether a stored look value is one the editor could have written. */
function canvasTextFits(key: string, value: unknown): boolean {
  if (!nonEmptyText(value)) return false;
  const choices = CANVAS_CHOICES[key];
  if (choices) return choices.includes(value);
  if (CANVAS_COLOR_KEYS.has(key)) return isColorText(value);
  return true;
}

function readCanvas(value: unknown, base: CanvasConfig, log: MendLog): CanvasConfig {
  const canvas: CanvasConfig = { ...base, webcamPosition: { ...base.webcamPosition }, webcamFloat3d: false };
  if (value === undefined) return canvas;
  if (!isObject(value)) {
    log.note('canvasConfig');
    return canvas;
  }
  const target = canvas as unknown as Record<string, unknown>;
  for (const key of CANVAS_KEYS) {
    const stored = value[key];
    const place = `canvasConfig.${key}`;
    const kind = typeof DEFAULT_CANVAS_CONFIG[key];
    if (stored === undefined) continue;
    if (key === 'webcamPosition') {
      if (!isObject(stored)) log.note(place);
      else {
        const unit = { min: 0, max: 1 };
        canvas.webcamPosition = {
          x: readNumber(stored.x, unit, `${place}.x`, log) ?? canvas.webcamPosition.x,
          y: readNumber(stored.y, unit, `${place}.y`, log) ?? canvas.webcamPosition.y,
        };
      }
    } else if (key === 'webcamFloat3d') {
      canvas.webcamFloat3d = stored === true;
      if (typeof stored !== 'boolean') log.note(place);
    } else if (kind === 'number') {
      const number = readNumber(stored, CANVAS_NUMBER_RANGES[key], place, log);
      if (number !== undefined) target[key] = number;
    } else if (kind === 'string') {
      if (canvasTextFits(key, stored)) target[key] = stored;
      else log.note(place);
    } else if (typeof stored === kind) {
      target[key] = stored;
    } else {
      log.note(place);
    }
  }
  return canvas;
}

function readAudio(value: unknown, log: MendLog): AudioConfig {
  const audio = { ...DEFAULT_AUDIO_CONFIG };
  if (value === undefined) return audio;
  if (!isObject(value)) {
    log.note('audioConfig');
    return audio;
  }
  if (typeof value.enhanceAudio === 'boolean') audio.enhanceAudio = value.enhanceAudio;
  else if (value.enhanceAudio !== undefined) log.note('audioConfig.enhanceAudio');
  for (const key of ['noiseReduction', 'volumeBoost'] as const) {
    audio[key] = readNumber(value[key], AUDIO_NUMBER_RANGES[key], `audioConfig.${key}`, log) ?? audio[key];
  }
  return audio;
}

/**
 * A scene's stored length; undefined when it is absent or 0 (not stored) or
 * damaged (noted). A length beyond any recording is no length at all: the
 * video is measured again rather than the number believed in part.
 */
function storedSceneLength(raw: Record<string, unknown>, index: number, log: MendLog): number | undefined {
  const value = raw.durationMs;
  if (value === undefined || value === 0) return undefined;
  if (typeof value === 'number' && value > 0 && value <= MAX_SCENE_MS) return value;
  log.note(`scenes[${index}].durationMs`);
  return undefined;
}

interface SceneContext extends ReadContext {
  random: () => number;
  /** The folder of a scene stored without one. */
  folder: string;
}

function readScene(raw: Record<string, unknown>, index: number, context: SceneContext, log: MendLog): Scene {
  const extras = Object.fromEntries(Object.entries(raw).filter(([key]) => !SCENE_KEYS.includes(key)));
  const stored = storedSceneLength(raw, index, log);
  const measured = context.measuredSceneMs?.get(index);
  const durationMs = stored ?? (measured !== undefined && measured > 0 && measured <= MAX_SCENE_MS ? measured : 0);
  return {
    id: nonEmptyText(raw.id) ? raw.id : randomBase36Id(context.random),
    sessionDir: nonEmptyText(raw.sessionDir) ? toForwardSlashes(raw.sessionDir) : context.folder,
    type: nonEmptyText(raw.type) ? raw.type : 'record',
    videoSrc: mediaUrlForLoading(raw.videoSrc, context.nowMs),
    audioSrc: mediaUrlForLoading(raw.audioSrc, context.nowMs),
    webcamSrc: mediaUrlForLoading(raw.webcamSrc, context.nowMs),
    durationMs,
    // A scene's own copy of its events (older documents) is not kept: the
    // project's events come from the session folders, else the document's list.
    ...extras,
  };
}

/**
 * The scenes whose stored length is present but damaged, with the video to
 * measure instead: the editor probes them before reading the document.
 */
export function scenesToMeasure(data: unknown): { index: number; videoPath: string }[] {
  if (!isObject(data) || !Array.isArray(data.scenes) || countProblem(data)) return [];
  const found: { index: number; videoPath: string }[] = [];
  data.scenes.forEach((raw, index) => {
    if (!isObject(raw)) return;
    const log = new MendLog();
    storedSceneLength(raw, index, log);
    if (log.places.length === 0) return;
    const videoPath = mediaPath(raw.videoSrc);
    if (videoPath) found.push({ index, videoPath });
  });
  return found;
}

/**
 * Reads a parsed document. Fails only when it is not a project document at all
 * or holds more scenes, cuts or keyframes than a project can; every other
 * damaged value is replaced (noted in `mended`).
 */
export function readProjectDocument(data: unknown, context: ReadContext): ReadResult {
  if (!isObject(data)) return { ok: false, error: 'The file is not a Tavlet project document' };
  const tooMany = countProblem(data);
  if (tooMany) return { ok: false, error: tooMany };
  const log = new MendLog();
  const random = context.random ?? Math.random;
  const projectFolder = nonEmptyText(data.sessionDir)
    ? toForwardSlashes(data.sessionDir)
    : parentFolder(context.filePath);
  const sceneContext = { ...context, random, folder: projectFolder };
  const scenes: Scene[] = [];
  if (Array.isArray(data.scenes)) {
    data.scenes.forEach((raw, index) => {
      if (isObject(raw)) scenes.push(readScene(raw, index, sceneContext, log));
      else log.note(`scenes[${index}]`);
    });
  }
  const totalMs = totalDurationMs(scenes);
  const events = Array.isArray(data.trackingEvents) ? data.trackingEvents.filter(isObject) : [];
  const list = (place: string) => ({ place, log, totalMs });
  return {
    ok: true,
    value: {
      projectId: nonEmptyText(data.id) ? data.id : newProjectId(context.nowMs),
      projectName: nonEmptyText(data.name) ? data.name : UNTITLED_PROJECT,
      createdAt: nonEmptyText(data.createdAt) ? data.createdAt : null,
      projectFolder,
      canvasConfig: readCanvas(data.canvasConfig, context.baseCanvas ?? DEFAULT_CANVAS_CONFIG, log),
      audioConfig: readAudio(data.audioConfig, log),
      scenes,
      keyframes: Array.isArray(data.keyframes) ? normalizeKeyframes(data.keyframes, random, list('keyframes')) : [],
      cuts: Array.isArray(data.cuts) ? normalizeCuts(data.cuts, totalMs, list('cuts')) : [],
      trimRange: normalizeTrimRange(data.trimRange, totalMs, 0, list('trimRange')),
      trackingEvents: events.length > 0 ? sortEvents(events as unknown as TrackingEvent[]) : null,
      mended: log.places,
    },
  };
}

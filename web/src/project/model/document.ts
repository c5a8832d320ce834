// The project document: written by the editor with its keys in a fixed order,
// read into a complete, fresh project so that nothing of the project open
// before can mix into the one being opened.
import { newProjectId, randomBase36Id } from './ids';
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
}

export type ReadResult = { ok: true; value: OpenedDocument } | { ok: false; error: string };

export interface ReadContext {
  /** The path the document was read from. */
  filePath: string;
  nowMs: number;
  /** Look of a project whose document lacks a setting. */
  baseCanvas?: CanvasConfig;
  random?: () => number;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

function readCanvas(value: unknown, base: CanvasConfig): CanvasConfig {
  const canvas: CanvasConfig = { ...base, webcamPosition: { ...base.webcamPosition }, webcamFloat3d: false };
  if (!isObject(value)) return canvas;
  const target = canvas as unknown as Record<string, unknown>;
  for (const key of CANVAS_KEYS) {
    const stored = value[key];
    const kind = typeof DEFAULT_CANVAS_CONFIG[key];
    if (key === 'webcamPosition') {
      if (isObject(stored) && isNumber(stored.x) && isNumber(stored.y)) canvas.webcamPosition = { x: stored.x, y: stored.y };
    } else if (key === 'webcamFloat3d') {
      canvas.webcamFloat3d = stored === true;
    } else if (kind === 'string' ? nonEmptyText(stored) : kind === 'number' ? isNumber(stored) : typeof stored === kind) {
      target[key] = stored;
    }
  }
  return canvas;
}

function readAudio(value: unknown): AudioConfig {
  const audio = { ...DEFAULT_AUDIO_CONFIG };
  if (!isObject(value)) return audio;
  if (typeof value.enhanceAudio === 'boolean') audio.enhanceAudio = value.enhanceAudio;
  if (isNumber(value.noiseReduction)) audio.noiseReduction = value.noiseReduction;
  if (isNumber(value.volumeBoost)) audio.volumeBoost = value.volumeBoost;
  return audio;
}

function readScene(raw: Record<string, unknown>, folder: string, nowMs: number, random: () => number): Scene {
  const extras = Object.fromEntries(Object.entries(raw).filter(([key]) => !SCENE_KEYS.includes(key)));
  return {
    id: nonEmptyText(raw.id) ? raw.id : randomBase36Id(random),
    sessionDir: nonEmptyText(raw.sessionDir) ? toForwardSlashes(raw.sessionDir) : folder,
    type: nonEmptyText(raw.type) ? raw.type : 'record',
    videoSrc: mediaUrlForLoading(raw.videoSrc, nowMs),
    audioSrc: mediaUrlForLoading(raw.audioSrc, nowMs),
    webcamSrc: mediaUrlForLoading(raw.webcamSrc, nowMs),
    durationMs: isNumber(raw.durationMs) && raw.durationMs > 0 ? raw.durationMs : 0,
    // A scene's own copy of its events (older documents) is not kept: the
    // project's events come from the session folders, else the document's list.
    ...extras,
  };
}

/** Reads a parsed document; fails only when it is not a project document at all. */
export function readProjectDocument(data: unknown, context: ReadContext): ReadResult {
  if (!isObject(data)) return { ok: false, error: 'The file is not a Tavlet project document' };
  const random = context.random ?? Math.random;
  const projectFolder = nonEmptyText(data.sessionDir)
    ? toForwardSlashes(data.sessionDir)
    : parentFolder(context.filePath);
  const scenes = Array.isArray(data.scenes)
    ? data.scenes.filter(isObject).map((raw) => readScene(raw, projectFolder, context.nowMs, random))
    : [];
  const totalMs = totalDurationMs(scenes);
  const events = Array.isArray(data.trackingEvents) ? data.trackingEvents.filter(isObject) : [];
  return {
    ok: true,
    value: {
      projectId: nonEmptyText(data.id) ? data.id : newProjectId(context.nowMs),
      projectName: nonEmptyText(data.name) ? data.name : UNTITLED_PROJECT,
      createdAt: nonEmptyText(data.createdAt) ? data.createdAt : null,
      projectFolder,
      canvasConfig: readCanvas(data.canvasConfig, context.baseCanvas ?? DEFAULT_CANVAS_CONFIG),
      audioConfig: readAudio(data.audioConfig),
      scenes,
      keyframes: Array.isArray(data.keyframes) ? normalizeKeyframes(data.keyframes, random) : [],
      cuts: Array.isArray(data.cuts) ? normalizeCuts(data.cuts, totalMs) : [],
      trimRange: normalizeTrimRange(data.trimRange, totalMs, 0),
      trackingEvents: events.length > 0 ? sortEvents(events as unknown as TrackingEvent[]) : null,
    },
  };
}

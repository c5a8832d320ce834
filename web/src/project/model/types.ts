// The editor's records: the project document's parts and the look settings the
// preview and the export request read. Every time here is recording time in ms
// (the scenes played one after the other, cuts not removed).
import type { TrackingEvent } from '../../api/types';

export type { TrackingEvent };

export type SceneType = 'record' | 'import';

/** The media of one session folder; scenes play one after the other. */
export interface Scene {
  id: string;
  sessionDir: string;
  type: SceneType | string;
  /** Loadable media address (asset URL with a "?t=" cache breaker) while in the editor. */
  videoSrc: string;
  audioSrc: string;
  /** Empty when the session has no webcam recording. */
  webcamSrc: string;
  durationMs: number;
  /**
   * Older documents stored each scene's tracking events here; the editor
   * keeps them in the session's tracking_events.json and neither reads nor
   * writes this key.
   */
  events?: TrackingEvent[];
  /**
   * The stretches of the scene's video that are imported clips (scene ms):
   * they have no tracked input, so nothing of the pointer is drawn over them.
   * Absent when there are none; read defensively (importedRangesOf).
   */
  importedRanges?: unknown;
  /** A scene read from a document keeps every key it had. */
  [key: string]: unknown;
}

/** A zoom: from `timeMs` for `durationMs` the view zooms by `zoomScale` towards the focal point. */
export interface Keyframe {
  id: number;
  timeMs: number;
  durationMs?: number;
  zoomScale?: number;
  /** Older documents name the factor `zoom`. */
  zoom?: number;
  focalXRatio?: number;
  focalYRatio?: number;
  label?: string;
}

export type CutType = 'manual' | 'dead_silence' | 'mouse_silence' | string;

export interface Cut {
  id: string;
  startMs: number;
  endMs: number;
  cutType: CutType;
}

export interface TrimRange {
  inTimeMs: number;
  outTimeMs: number;
}

export type AspectRatio = '16:9' | '9:16' | '1:1';
export type CursorStyle = 'mac' | 'windows' | 'amber' | 'laser' | 'emerald' | 'glow' | 'minimal' | 'none';
export type ClickEffectStyle = 'ring' | 'ripple' | 'soft_circle' | 'neon';
export type WebcamShape = 'circle' | 'squircle' | 'rounded';

export interface WebcamPosition {
  x: number;
  y: number;
}

/** The 25 look settings, in the order the document writes them. */
export interface CanvasConfig {
  aspectRatio: AspectRatio | string;
  bgType: string;
  solidColor: string;
  customGradStart: string;
  customGradEnd: string;
  borderRadius: number;
  padding: number;
  shadowBlur: number;
  cursorStyle: CursorStyle | string;
  cursorSize: number;
  clickEffectEnabled: boolean;
  clickEffectStyle: ClickEffectStyle | string;
  clickEffectColor: string;
  clickEffectSize: number;
  clickEffectDurationMs: number;
  webcamShape: WebcamShape | string;
  webcamSize: number;
  webcamPosition: WebcamPosition;
  showWebcamOverlay: boolean;
  webcamBorderEnabled: boolean;
  webcamBorderColor: string;
  webcamBorderWidth: number;
  webcamFloat3d: boolean;
  hideTaskbar: boolean;
  taskbarHeight: number;
}

export interface AudioConfig {
  enhanceAudio: boolean;
  noiseReduction: number;
  volumeBoost: number;
}

/** A new editor's look before any project is opened. */
export const DEFAULT_CANVAS_CONFIG: Readonly<CanvasConfig> = Object.freeze({
  aspectRatio: '16:9',
  bgType: 'silk_amber',
  solidColor: '#0f172a',
  customGradStart: '#8b5cf6',
  customGradEnd: '#06b6d4',
  borderRadius: 24,
  padding: 40,
  shadowBlur: 30,
  cursorStyle: 'mac',
  cursorSize: 100,
  clickEffectEnabled: true,
  clickEffectStyle: 'ripple',
  clickEffectColor: '#f59e0b',
  clickEffectSize: 54,
  clickEffectDurationMs: 480,
  webcamShape: 'squircle',
  webcamSize: 110,
  webcamPosition: Object.freeze({ x: 0.88, y: 0.85 }),
  showWebcamOverlay: true,
  webcamBorderEnabled: true,
  webcamBorderColor: '#ffffff',
  webcamBorderWidth: 4,
  webcamFloat3d: false,
  hideTaskbar: false,
  taskbarHeight: 48,
});

export const DEFAULT_AUDIO_CONFIG: Readonly<AudioConfig> = Object.freeze({
  enhanceAudio: true,
  noiseReduction: 50,
  volumeBoost: 50,
});

/** The look settings the preview and the export request receive. */
export interface PreviewConfig {
  padding: number;
  borderRadius: number;
  shadowBlur: number;
  aspectRatio: string;
  bgType: string;
  backgroundGradient: string;
  solidColor: string;
  /** The two custom gradient colours. */
  customGradientColors: [string, string];
  webcamShape: string;
  webcamSize: number;
  webcamPosition: WebcamPosition;
  showKeystrokes: boolean;
  enableMotionBlur: boolean;
  showWebcam: boolean;
  webcamBorderEnabled: boolean;
  webcamBorderColor: string;
  webcamBorderWidth: number;
  webcamFloat3d: boolean;
  cursorStyle: string;
  cursorSize: number;
  clickEffectEnabled: boolean;
  clickEffectStyle: string;
  clickEffectColor: string;
  clickEffectSize: number;
  clickEffectDurationMs: number;
  hideTaskbar: boolean;
  taskbarHeight: number;
}

export const PREVIEW_BACKGROUND_GRADIENT = 'linear-gradient(to right, #0f172a, #1e1b4b)';

/** The preview's settings derived from the canvas settings. */
export function buildPreviewConfig(canvas: CanvasConfig): PreviewConfig {
  return {
    padding: canvas.padding,
    borderRadius: canvas.borderRadius,
    shadowBlur: canvas.shadowBlur,
    aspectRatio: canvas.aspectRatio,
    bgType: canvas.bgType,
    backgroundGradient: PREVIEW_BACKGROUND_GRADIENT,
    solidColor: canvas.solidColor,
    customGradientColors: [canvas.customGradStart, canvas.customGradEnd],
    webcamShape: canvas.webcamShape,
    webcamSize: canvas.webcamSize,
    webcamPosition: canvas.webcamPosition,
    showKeystrokes: true,
    enableMotionBlur: true,
    showWebcam: canvas.showWebcamOverlay,
    webcamBorderEnabled: canvas.webcamBorderEnabled,
    webcamBorderColor: canvas.webcamBorderColor,
    webcamBorderWidth: canvas.webcamBorderWidth,
    webcamFloat3d: canvas.webcamFloat3d,
    cursorStyle: canvas.cursorStyle,
    cursorSize: canvas.cursorSize,
    clickEffectEnabled: canvas.clickEffectEnabled,
    clickEffectStyle: canvas.clickEffectStyle,
    clickEffectColor: canvas.clickEffectColor,
    clickEffectSize: canvas.clickEffectSize,
    clickEffectDurationMs: canvas.clickEffectDurationMs,
    hideTaskbar: canvas.hideTaskbar,
    taskbarHeight: canvas.taskbarHeight,
  };
}

/** A scene as the document stores it: media as plain '/' paths. */
export type StoredScene = Omit<Scene, 'videoSrc' | 'audioSrc' | 'webcamSrc'> & {
  videoSrc: string;
  audioSrc: string;
  webcamSrc: string;
};

/** The project document, keys in the order the editor writes them. */
export interface ProjectDocument {
  version: string;
  id: string;
  name: string;
  createdAt: string;
  updatedAt: string;
  sessionDir: string;
  durationSecs: number;
  scenes: StoredScene[];
  keyframes: Keyframe[];
  cuts: Cut[];
  trimRange: TrimRange;
  currentTimeMs: number;
  /** Absent when the project holds no tracking events. */
  trackingEvents?: TrackingEvent[];
  canvasConfig: CanvasConfig;
  audioConfig: AudioConfig;
}

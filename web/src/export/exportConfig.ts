// The open project and the dialog's request turned into the native export's
// settings record. Every key is always sent, in the record's declaration order,
// and every value already has the type the native reader demands: one
// fractional or negative number in an integer key would fail the whole export.
import type { ExportRequest } from '../api/windowEvents';
import { DEFAULT_LOOK, LOOKS } from '../project/looks/looks';
import {
  eventRatios,
  eventTimeMs,
  isClickEvent,
  isClickPress,
  isKeyEvent,
  pressedShortcut,
} from '../project/model/trackingEvents';
import type { Cut, Keyframe, PreviewConfig, Scene, TrackingEvent } from '../project/model/types';
import { untrackedSpans } from '../project/model/importedRanges';
import { webcamPositionForExport } from './webcamPosition';

export interface MouseSample {
  timestamp_ms: number;
  x: number;
  y: number;
  is_click: boolean;
  click_type: string;
}

export interface ZoomKeyframe {
  start_ms: number;
  end_ms: number;
  target_x: number;
  target_y: number;
  target_scale: number;
  /** The keyframe has no focal point: the camera follows the cursor. */
  follow_cursor: boolean;
}

/** One tracked input event as the preview reads it; absent keys are sent as null. */
export interface MotionEvent {
  timestamp_ms: number;
  x: number | null;
  y: number | null;
  /** "press" for a click press, "release" for any other click. */
  click: 'press' | 'release' | null;
  /** A key event (the preview's typing rule). */
  key: boolean;
  /** The key combination a key press shows in the keystroke pill. */
  shortcut: string | null;
}

export interface CutRegion {
  start_ms: number;
  end_ms: number;
}

export interface OfflineExportConfig {
  session_dir: string;
  input_audio_path: string;
  output_path: string;
  resolution: string;
  fps: number;
  in_time_ms: number;
  out_time_ms: number;
  enhance_audio: boolean;
  noise_reduction: number;
  volume_boost: number;
  mouse_samples: MouseSample[];
  zoom_keyframes: ZoomKeyframe[];
  cuts: CutRegion[];
  bg_type: string;
  background_gradient: string;
  solid_color: string;
  custom_gradient_colors: string[] | null;
  padding: number;
  border_radius: number;
  shadow_blur: number;
  cursor_style: string;
  cursor_size: number;
  webcam_shape: string;
  webcam_size: number;
  webcam_position_x: number;
  webcam_position_y: number;
  show_webcam: boolean;
  hide_taskbar: boolean;
  taskbar_height: number;
  webcam_border_enabled: boolean;
  webcam_border_color: string;
  webcam_border_width: number;
  webcam_float_3d: boolean;
  click_effect_enabled: boolean;
  click_effect_style: string;
  click_effect_color: string;
  click_effect_size: number;
  click_effect_duration_ms: number;
  /** The frame's shape: "16:9", "9:16" or "1:1". */
  aspect_ratio: string;
  show_keystrokes: boolean;
  motion_events: MotionEvent[];
  /** Imported clips (no tracked input): no cursor, click or pill is drawn over them. */
  untracked_ranges: CutRegion[];
}

/** The record's keys in declaration order. */
export const OFFLINE_EXPORT_CONFIG_KEYS = [
  'session_dir', 'input_audio_path', 'output_path', 'resolution', 'fps', 'in_time_ms', 'out_time_ms',
  'enhance_audio', 'noise_reduction', 'volume_boost', 'mouse_samples', 'zoom_keyframes', 'cuts',
  'bg_type', 'background_gradient', 'solid_color', 'custom_gradient_colors', 'padding', 'border_radius',
  'shadow_blur', 'cursor_style', 'cursor_size', 'webcam_shape', 'webcam_size', 'webcam_position_x',
  'webcam_position_y', 'show_webcam', 'hide_taskbar', 'taskbar_height', 'webcam_border_enabled',
  'webcam_border_color', 'webcam_border_width', 'webcam_float_3d', 'click_effect_enabled',
  'click_effect_style', 'click_effect_color', 'click_effect_size', 'click_effect_duration_ms',
  'aspect_ratio', 'show_keystrokes', 'motion_events', 'untracked_ranges',
] as const satisfies readonly (keyof OfflineExportConfig)[];

export const NO_SESSION_MESSAGE = 'No recording session is loaded, nothing to export.';

/** A request the handler refuses before calling the native export. */
export class ExportRequestError extends Error {}

/** The project slices the export reads. */
export interface ExportProject {
  scenes: readonly Scene[];
  keyframes: readonly Keyframe[];
  cuts: readonly Cut[];
  trackingEvents: readonly TrackingEvent[];
  /** Used only for an in or out point the request does not carry. */
  trimRange?: { inTimeMs: number; outTimeMs: number };
}

const U32_MAX = 4_294_967_295;
// The native export treats 0 as 1 and caps at 240; sending the limits keeps
// what is sent equal to what is rendered.
const FPS_MIN = 1;
const FPS_MAX = 240;
const KEYFRAME_DEFAULT_MS = LOOKS.defaults.keyframeDurationMs;
const ASPECT_RATIOS = Object.keys(LOOKS.aspectRatios);
const ABSENT = LOOKS.defaults.absent;

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** A whole number within low..high; `fallback` when the value is not a finite number. */
export function wholeNumber(value: unknown, fallback: number, low = 0, high = U32_MAX): number {
  return isNumber(value) ? clamp(Math.round(value), low, high) : fallback;
}

/** Milliseconds as the dialog and cuts send them: Number(value), rounded half up, never negative. */
export function wholeMs(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? Math.max(0, Math.round(n)) : 0;
}

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

function finiteOr(value: unknown, fallback: number): number {
  return isNumber(value) ? value : fallback;
}

export function buildZoomKeyframes(keyframes: readonly Keyframe[]): ZoomKeyframe[] {
  return keyframes.map((keyframe) => {
    const start = finiteOr(keyframe.timeMs, 0);
    const duration = isNumber(keyframe.durationMs) && keyframe.durationMs > 0 ? keyframe.durationMs : KEYFRAME_DEFAULT_MS;
    // The preview follows the cursor when a keyframe lacks either focal ratio.
    const focal = isNumber(keyframe.focalXRatio) && isNumber(keyframe.focalYRatio);
    return {
      start_ms: start,
      end_ms: start + duration,
      target_x: finiteOr(keyframe.focalXRatio, 0.5),
      target_y: finiteOr(keyframe.focalYRatio, 0.5),
      target_scale: isNumber(keyframe.zoomScale) ? keyframe.zoomScale : finiteOr(keyframe.zoom, LOOKS.defaults.zoomScale),
      follow_cursor: !focal,
    };
  });
}

/** Every tracked event in list order, as the preview's motion reads it. */
export function buildMotionEvents(events: readonly TrackingEvent[]): MotionEvent[] {
  return events.map((event) => {
    const ratios = eventRatios(event);
    const click = isClickEvent(event);
    return {
      timestamp_ms: eventTimeMs(event),
      x: ratios ? ratios.x : null,
      y: ratios ? ratios.y : null,
      click: click ? (isClickPress(event) ? 'press' : 'release') : null,
      key: isKeyEvent(event),
      shortcut: pressedShortcut(event),
    };
  });
}

export function buildCutRegions(cuts: readonly Pick<Cut, 'startMs' | 'endMs'>[]): CutRegion[] {
  return cuts.map((cut) => ({ start_ms: wholeMs(cut.startMs), end_ms: wholeMs(cut.endMs) }));
}

/**
 * The session folder to export: the request's, else the first scene's, trimmed.
 * The native export renders one session folder, so a project whose scenes come
 * from several folders is refused rather than exported in part.
 */
export function exportSessionDir(request: Partial<ExportRequest>, scenes: readonly Scene[]): string {
  const folders = new Set(
    scenes.map((scene) => (typeof scene.sessionDir === 'string' ? scene.sessionDir.trim() : '')).filter(Boolean),
  );
  if (folders.size > 1) {
    throw new ExportRequestError(
      `This project's scenes come from ${folders.size} recording sessions; the export renders one session at a time.`,
    );
  }
  const fromRequest = typeof request.sessionDir === 'string' ? request.sessionDir.trim() : '';
  const fromScene = typeof scenes[0]?.sessionDir === 'string' ? scenes[0].sessionDir.trim() : '';
  const folder = fromRequest || fromScene;
  if (!folder) throw new ExportRequestError(NO_SESSION_MESSAGE);
  return folder;
}

function trimPoint(request: Partial<ExportRequest>, key: 'inTimeMs' | 'outTimeMs', project: ExportProject): number {
  return wholeMs(request[key] === undefined ? project.trimRange?.[key] : request[key]);
}

/** Throws ExportRequestError when there is nothing to export. */
export function buildOfflineExportConfig(
  project: ExportProject,
  look: Partial<PreviewConfig> | undefined,
  request: Partial<ExportRequest>,
): OfflineExportConfig {
  const l: Partial<PreviewConfig> = look ?? {};
  const webcam = webcamPositionForExport(l.webcamPosition);
  const fps = wholeNumber(request.fps, 0);
  const gradient = Array.isArray(l.customGradientColors)
    ? l.customGradientColors.filter((c): c is string => typeof c === 'string')
    : null;
  return {
    session_dir: exportSessionDir(request, project.scenes),
    input_audio_path: text(request.inputAudioPath, ''),
    output_path: text(request.outputPath, ''),
    resolution: text(request.resolution, '1080p'),
    fps: fps === 0 ? 60 : clamp(fps, FPS_MIN, FPS_MAX),
    in_time_ms: trimPoint(request, 'inTimeMs', project),
    out_time_ms: trimPoint(request, 'outTimeMs', project),
    enhance_audio: typeof request.enhanceAudio === 'boolean' ? request.enhanceAudio : true,
    noise_reduction: wholeNumber(request.noiseReduction, 50, 0, 100),
    volume_boost: wholeNumber(request.volumeBoost, 50, 0, 100),
    // The export reads the tracked input from `motion_events`; the cursor
    // path is not sent twice.
    mouse_samples: [],
    zoom_keyframes: buildZoomKeyframes(project.keyframes),
    cuts: buildCutRegions(project.cuts),
    // Absent settings: what the preview draws without them.
    bg_type: text(l.bgType, ABSENT.bgType),
    background_gradient: text(l.backgroundGradient, ''),
    solid_color: text(l.solidColor, DEFAULT_LOOK.solidColor),
    custom_gradient_colors: gradient,
    padding: wholeNumber(l.padding, ABSENT.padding),
    border_radius: wholeNumber(l.borderRadius, ABSENT.borderRadius),
    shadow_blur: wholeNumber(l.shadowBlur, ABSENT.shadowBlur),
    cursor_style: text(l.cursorStyle, DEFAULT_LOOK.cursorStyle),
    cursor_size: wholeNumber(l.cursorSize, DEFAULT_LOOK.cursorSize),
    webcam_shape: text(request.webcamShape, text(l.webcamShape, DEFAULT_LOOK.webcamShape)),
    webcam_size: wholeNumber(l.webcamSize, DEFAULT_LOOK.webcamSize),
    webcam_position_x: webcam.x,
    webcam_position_y: webcam.y,
    show_webcam: l.showWebcam !== false,
    hide_taskbar: typeof l.hideTaskbar === 'boolean' ? l.hideTaskbar : false,
    taskbar_height: wholeNumber(l.taskbarHeight, DEFAULT_LOOK.taskbarHeight),
    webcam_border_enabled:
      typeof request.webcamBorderEnabled === 'boolean' ? request.webcamBorderEnabled : l.webcamBorderEnabled !== false,
    webcam_border_color: text(request.webcamBorderColor, text(l.webcamBorderColor, DEFAULT_LOOK.webcamBorderColor)),
    webcam_border_width: wholeNumber(request.webcamBorderWidth, wholeNumber(l.webcamBorderWidth, DEFAULT_LOOK.webcamBorderWidth)),
    webcam_float_3d: l.webcamFloat3d === true,
    click_effect_enabled: l.clickEffectEnabled !== false,
    click_effect_style: text(l.clickEffectStyle, DEFAULT_LOOK.clickEffectStyle),
    click_effect_color: text(l.clickEffectColor, DEFAULT_LOOK.clickEffectColor),
    click_effect_size: wholeNumber(l.clickEffectSize, DEFAULT_LOOK.clickEffectSize),
    click_effect_duration_ms: wholeNumber(l.clickEffectDurationMs, DEFAULT_LOOK.clickEffectDurationMs),
    aspect_ratio: ASPECT_RATIOS.includes(l.aspectRatio ?? '') ? l.aspectRatio! : DEFAULT_LOOK.aspectRatio,
    show_keystrokes: l.showKeystrokes === true,
    motion_events: buildMotionEvents(project.trackingEvents),
    untracked_ranges: buildCutRegions(untrackedSpans(project.scenes)),
  };
}

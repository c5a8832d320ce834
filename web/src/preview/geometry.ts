// Frame geometry of the 1920 x 1080 preview canvas, shared by the camera step,
// the drawing and the pointer handling, and the mappings between canvas pixels
// and ratios of the recording.
import { LOOKS } from '../project/looks/looks';
import type { PreviewConfig, WebcamPosition } from '../project/model/types';

export const CANVAS_WIDTH = LOOKS.canvas.width;
export const CANVAS_HEIGHT = LOOKS.canvas.height;
export const CANVAS_CENTER = Object.freeze({ x: CANVAS_WIDTH / 2, y: CANVAS_HEIGHT / 2 });

export type LookConfig = Partial<PreviewConfig> & {
  /**
   * The recording's width over its shown rows, once its size is known: in the
   * 16:9 layout the card takes this shape (see `withRecordingShape`).
   */
  recordingAspect?: number;
};

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Camera {
  zoom: number;
  centerX: number;
  centerY: number;
}

/** The frame's width on the canvas: "9:16" and "1:1" are narrower, every other value is 16:9. */
export function frameWidth(aspectRatio: string | undefined): number {
  const widths = LOOKS.aspectRatios;
  return aspectRatio && Object.prototype.hasOwnProperty.call(widths, aspectRatio) ? widths[aspectRatio] : CANVAS_WIDTH;
}

/** The frame on the canvas (what the export's picture shows), centred, full height. */
export function frameRect(aspectRatio: string | undefined): Rect {
  const fw = frameWidth(aspectRatio);
  return { x: (CANVAS_WIDTH - fw) / 2, y: 0, width: fw, height: CANVAS_HEIGHT };
}

/**
 * The card: the frame inset by the padding on every side, centred on the
 * canvas. In the 16:9 layout, once the recording's shape is known, the card
 * takes that shape, as large as fits in the padded area, so the recording
 * fills it with no bars; the narrow layouts keep the padded area's shape.
 */
export function contentRect(config: LookConfig): Rect {
  const p = config.padding ?? LOOKS.defaults.absent.padding;
  const fw = frameWidth(config.aspectRatio);
  const area = { x: (CANVAS_WIDTH - fw) / 2 + p, y: p, width: fw - 2 * p, height: CANVAS_HEIGHT - 2 * p };
  const aspect = config.recordingAspect;
  if (fw !== CANVAS_WIDTH || !(aspect !== undefined && aspect > 0 && Number.isFinite(aspect))) return area;
  if (!(area.width > 0) || !(area.height > 0)) return area;
  const height = Math.min(area.height, area.width / aspect);
  const width = height * aspect;
  return { x: area.x + (area.width - width) / 2, y: area.y + (area.height - height) / 2, width, height };
}

/** The look with the recording's shape for the card; unchanged while the size is unknown. */
export function withRecordingShape(config: LookConfig, videoWidth: number, videoHeight: number): LookConfig {
  if (!(videoWidth > 0) || !(videoHeight > 0)) return config;
  const recordingAspect = videoWidth / videoSourceRows(videoHeight, config);
  return config.recordingAspect === recordingAspect ? config : { ...config, recordingAspect };
}

export function taskbarHeightPx(config: LookConfig): number {
  return config.taskbarHeight ? config.taskbarHeight : LOOKS.defaults.look.taskbarHeight;
}

/** Rows of a video of `videoHeight` rows that are shown: the taskbar strip at the bottom is cut when hidden. */
export function videoSourceRows(videoHeight: number, config: LookConfig): number {
  if (!config.hideTaskbar) return videoHeight;
  return Math.max(1, Math.round(videoHeight - (taskbarHeightPx(config) * videoHeight) / CANVAS_HEIGHT));
}

/**
 * Where the recording is drawn: fitted into the content rectangle with its
 * proportions kept and centred; the card shows around it. A recording of
 * unknown size fills the content rectangle.
 */
export function recordingRect(config: LookConfig, videoWidth: number, videoHeight: number): Rect {
  const c = contentRect(config);
  const rows = videoHeight > 0 ? videoSourceRows(videoHeight, config) : 0;
  if (!(videoWidth > 0) || !(rows > 0) || !(c.width > 0) || !(c.height > 0)) return c;
  const fit = Math.min(c.width / videoWidth, c.height / rows);
  const width = videoWidth * fit;
  const height = rows * fit;
  return { x: c.x + (c.width - width) / 2, y: c.y + (c.height - height) / 2, width, height };
}

/** Share of the recorded height taken by the taskbar strip, 0 when it is shown. */
export function taskbarFactor(config: LookConfig): number {
  return config.hideTaskbar ? taskbarHeightPx(config) / CANVAS_HEIGHT : 0;
}

/** A ratio of the whole recorded height placed on the recording without its taskbar. */
export function mapRatioY(ratio: number, tb: number): number {
  return tb > 0 && tb < 0.9 ? ratio / (1 - tb) : ratio;
}

export function unmapRatioY(mapped: number, tb: number): number {
  return tb > 0 && tb < 0.9 ? mapped * (1 - tb) : mapped;
}

/** Where a point of the un-zoomed canvas is shown: the camera scales about its centre. */
export function applyCamera(point: Point, camera: Camera): Point {
  return {
    x: camera.centerX + (point.x - camera.centerX) * camera.zoom,
    y: camera.centerY + (point.y - camera.centerY) * camera.zoom,
  };
}

export function invertCamera(point: Point, camera: Camera): Point {
  const z = camera.zoom !== 0 && Number.isFinite(camera.zoom) ? camera.zoom : 1;
  return {
    x: camera.centerX + (point.x - camera.centerX) / z,
    y: camera.centerY + (point.y - camera.centerY) / z,
  };
}

const clamp01 = (v: number) => (v < 0 ? 0 : v > 1 ? 1 : Number.isFinite(v) ? v : 0);

/** A point given as ratios of the recording (the vertical one of its whole recorded height) on the canvas. */
export function recordingPoint(rx: number, ry: number, recording: Rect, config: LookConfig): Point {
  return { x: recording.x + rx * recording.width, y: recording.y + mapRatioY(ry, taskbarFactor(config)) * recording.height };
}

/**
 * The focal point under a canvas pixel, as the ratios a zoom keyframe stores: the
 * pixel is taken back through the camera to the un-zoomed recording, and its
 * vertical ratio back through the taskbar mapping, so that a keyframe made from
 * it zooms onto exactly the spot that was clicked.
 */
export function canvasPointToFocalRatio(point: Point, camera: Camera, config: LookConfig, recording?: Rect): Point {
  const c = recording ?? contentRect(config);
  const q = invertCamera(point, camera);
  const rx = (q.x - c.x) / c.width;
  const ryMapped = (q.y - c.y) / c.height;
  return { x: clamp01(rx), y: clamp01(unmapRatioY(ryMapped, taskbarFactor(config))) };
}

export function insideRect(point: Point, rect: Rect): boolean {
  return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y && point.y <= rect.y + rect.height;
}

export function webcamSide(config: LookConfig): number {
  return config.webcamSize ?? LOOKS.defaults.look.webcamSize;
}

/** The webcam box at rest (no slide, no bob): x 0 against the content's left edge, 1 against its right. */
export function webcamBox(config: LookConfig, position: WebcamPosition): Rect {
  const c = contentRect(config);
  const g = webcamSide(config);
  return { x: c.x + (c.width - g) * position.x, y: c.y + (c.height - g) * position.y, width: g, height: g };
}

/** The live position while the webcam is dragged with the given grab offset. */
export function draggedWebcamPosition(pointer: Point, grab: Point, config: LookConfig): WebcamPosition {
  const c = contentRect(config);
  const g = webcamSide(config);
  return {
    x: clamp01((pointer.x - grab.x - c.x) / Math.max(1, c.width - g)),
    y: clamp01((pointer.y - grab.y - c.y) / Math.max(1, c.height - g)),
  };
}

/** A pointer offset inside the displayed canvas, in canvas pixels. */
export function displayToCanvas(offsetX: number, offsetY: number, displayWidth: number, displayHeight: number): Point {
  return {
    x: displayWidth > 0 ? (offsetX * CANVAS_WIDTH) / displayWidth : 0,
    y: displayHeight > 0 ? (offsetY * CANVAS_HEIGHT) / displayHeight : 0,
  };
}

// Zoom keyframe editing on the timeline. Times are recording ms; pointer
// movements arrive already turned into ms (dx / pxPerMs).
import type { Keyframe } from '../project/model/types';
import { clamp } from './timeMapping';
import type { TimeMap } from './timeMapping';

/** Length drawn and clamped for a keyframe without a length. */
export const DEFAULT_DRAWN_MS = 2500;
export const MIN_KEYFRAME_MS = 500;
/** Zoom change per pixel of upward drag, in thousandths (0.015), so whole pixels stay exact. */
export const ZOOM_MILLI_PER_PX_UP = 15;
export const MIN_ZOOM_SCALE = 1;
export const MAX_ZOOM_SCALE = 5;
export const NEW_KEYFRAME = { leadMs: 3000, durationMs: 6000, zoomScale: 1.85 } as const;

export function drawnLengthMs(kf: Keyframe): number {
  return kf.durationMs && kf.durationMs > 0 ? kf.durationMs : DEFAULT_DRAWN_MS;
}

export function zoomOf(kf: Keyframe): number {
  return kf.zoomScale ?? kf.zoom ?? NEW_KEYFRAME.zoomScale;
}

/** A zoom as every readout shows it: up to two decimals, at least one ("1.85x", "1.9x", "2.0x"). */
export function formatZoom(z: number): string {
  const text = String(Math.round(z * 100 + 1e-9) / 100);
  return `${text.includes('.') ? text : `${text}.0`}x`;
}

/** One decimal, halves up; the small bias absorbs binary fractions such as 3.35. */
export function roundZoom(z: number): number {
  return Math.round(z * 10 + 1e-9) / 10;
}

/** Start and zoom while a keyframe is dragged `dMs` along and `upPx` upwards. */
export function movedKeyframe(kf: Keyframe, dMs: number, upPx: number, totalRecordingMs: number): Keyframe {
  const length = drawnLengthMs(kf);
  const timeMs = clamp(kf.timeMs + dMs, 0, Math.max(0, totalRecordingMs - length));
  const zoom = zoomOf(kf) + (upPx * ZOOM_MILLI_PER_PX_UP) / 1000;
  return { ...kf, timeMs, zoomScale: roundZoom(clamp(zoom, MIN_ZOOM_SCALE, MAX_ZOOM_SCALE)) };
}

/** The left edge moves, the end stays; never shorter than 500 ms, never before 0 (which wins). */
export function resizedFromLeft(kf: Keyframe, dMs: number): Keyframe {
  const length = drawnLengthMs(kf);
  let d = dMs;
  if (length - d < MIN_KEYFRAME_MS) d = length - MIN_KEYFRAME_MS;
  if (kf.timeMs + d < 0) d = -kf.timeMs;
  return { ...kf, timeMs: kf.timeMs + d, durationMs: length - d };
}

export function resizedFromRight(kf: Keyframe, dMs: number, totalRecordingMs: number): Keyframe {
  const length = drawnLengthMs(kf);
  const longest = Math.max(MIN_KEYFRAME_MS, totalRecordingMs - kf.timeMs);
  return { ...kf, durationMs: clamp(length + dMs, MIN_KEYFRAME_MS, longest) };
}

/** The list with one keyframe replaced in place (the order is kept, not re-sorted). */
export function replaceKeyframe(list: readonly Keyframe[], next: Keyframe): Keyframe[] {
  return list.map((kf) => (kf.id === next.id ? next : kf));
}

export function withZoom(list: readonly Keyframe[], id: number, zoomScale: number): Keyframe[] {
  return list.map((kf) => (kf.id === id ? { ...kf, zoomScale } : kf));
}

export function withoutKeyframe(list: readonly Keyframe[], id: number): Keyframe[] {
  return list.filter((kf) => kf.id !== id);
}

/** Smart Zoom: a keyframe three seconds before the position, sorted into the list. */
export function addZoomKeyframe(
  list: readonly Keyframe[],
  positionMs: number,
  nowMs: number = Date.now(),
): { keyframes: Keyframe[]; added: Keyframe } {
  const added: Keyframe = {
    id: nowMs,
    timeMs: Math.max(0, positionMs - NEW_KEYFRAME.leadMs),
    durationMs: NEW_KEYFRAME.durationMs,
    zoomScale: NEW_KEYFRAME.zoomScale,
    focalXRatio: 0.5,
    focalYRatio: 0.5,
    label: `Zoom ${list.length + 1}`,
  };
  const keyframes = [...list, added].sort((a, b) => a.timeMs - b.timeMs);
  return { keyframes, added };
}

export interface EaseBand {
  /** Band length in ms. */
  ms: number;
  /** Band width as a fraction of the block. */
  widthRatio: number;
}

/** The ease band drawn at each end of a block, none for blocks of 600 ms or less. */
export function easeBand(lengthMs: number): EaseBand | null {
  if (!(lengthMs > 600)) return null;
  const ms = Math.min(1500, 0.25 * lengthMs);
  return { ms, widthRatio: Math.min(0.3, ms / lengthMs) };
}

/** How far a block reaches past its time span: its minimum width and its handles. */
const BLOCK_REACH_PX = 50;

/**
 * The keyframes whose blocks reach the shown range: an hour of clicks makes
 * hundreds of zooms, and every edit would otherwise lay out all of them.
 */
export function shownKeyframes(keyframes: Keyframe[], map: TimeMap, contentWidth: number, fromPx: number, toPx: number, selectedId: number | null): Keyframe[] {
  return keyframes.filter((kf) => {
    if (kf.id === selectedId) return true;
    const left = map.placeOf(kf.timeMs) * contentWidth;
    const right = map.placeOf(kf.timeMs + drawnLengthMs(kf)) * contentWidth;
    return right + BLOCK_REACH_PX >= fromPx && left - BLOCK_REACH_PX < toPx;
  });
}

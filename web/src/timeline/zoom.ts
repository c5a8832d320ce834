// Timeline zoom steps and the scroll arithmetic of the view and the navigator.
import { PX_PER_SECOND, clamp } from './timeMapping';

export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 20;

function settle(z: number): number {
  return clamp(Math.round(z * 100) / 100, MIN_ZOOM, MAX_ZOOM);
}

/** Finer steps below 1, half steps up to 3, whole steps above. */
export function zoomIn(z: number): number {
  if (z < 1) return settle(z + 0.25);
  if (z < 3) return settle(z + 0.5);
  return settle(z + 1);
}

export function zoomOut(z: number): number {
  if (z <= 1) return settle(z - 0.25);
  if (z <= 3) return settle(z - 0.5);
  return settle(z - 1);
}

/**
 * Scroll offset that centres an edited time after a zoom change; it uses the
 * nominal 50 px per second even when the content is stretched to the view.
 */
export function zoomCentreScrollLeft(editedMs: number, zoomLevel: number, viewWidth: number): number {
  return Math.max(0, (editedMs * PX_PER_SECOND * zoomLevel) / 1000 - viewWidth / 2);
}

/** Scroll offset that keeps the playing playhead in the middle of the view. */
export function followScrollLeft(editedMs: number, editedDurationMs: number, scrollWidth: number, viewWidth: number): number {
  const d = clamp(editedMs, 0, editedDurationMs);
  return Math.max(0, (d / Math.max(1, editedDurationMs)) * scrollWidth - viewWidth / 2);
}

export interface NavigatorView {
  leftRatio: number;
  widthRatio: number;
}

export function navigatorView(scrollLeft: number, scrollWidth: number, viewWidth: number): NavigatorView {
  const w = Math.max(1, scrollWidth);
  const widthRatio = clamp(viewWidth / w, 0.04, 1);
  return { widthRatio, leftRatio: clamp(scrollLeft / w, 0, 1 - widthRatio) };
}

/** Scroll offset while the navigator thumb is dragged `dx` px along a bar `barWidth` wide. */
export function navigatorDragScrollLeft(
  startScrollLeft: number,
  dx: number,
  barWidth: number,
  scrollWidth: number,
  viewWidth: number,
): number {
  const next = startScrollLeft + (dx / Math.max(1, barWidth)) * scrollWidth;
  return clamp(next, 0, Math.max(0, scrollWidth - viewWidth));
}

/** Scroll offset that centres the view on the clicked fraction of the bar. */
export function navigatorJumpScrollLeft(xInBar: number, barWidth: number, scrollWidth: number, viewWidth: number): number {
  const f = clamp(xInBar / Math.max(1, barWidth), 0, 1);
  return Math.max(0, f * scrollWidth - viewWidth / 2);
}

// Pure parts of the recorder bar: its time text and where it goes on screen.
import type { Monitor } from '../api/window';

export const BAR_WIDTH = 320;
export const BAR_HEIGHT = 44;
/** Logical pixels between the bar's bottom edge and the monitor's bottom edge. */
export const BAR_BOTTOM_GAP = 60;
export const BAR_MIN_TOP = 10;
export const STATUS_POLL_MS = 400;
export const TICK_MS = 1000;

/** "mm:ss", or "h:mm:ss" from one hour on (hours unpadded). */
export function formatRecorderTime(totalSecs: number): string {
  const s = Math.max(0, Math.floor(totalSecs));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = s % 60;
  const two = (n: number) => String(n).padStart(2, '0');
  return h > 0 ? `${h}:${two(m)}:${two(r)}` : `${two(m)}:${two(r)}`;
}

/** A screen area in logical pixels. */
export interface LogicalArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const DEFAULT_AREA: LogicalArea = { x: 0, y: 0, width: 1920, height: 1080 };

/**
 * The monitor's area in logical pixels. The scale is the monitor's own, else
 * the page's device pixel ratio, else 1; a monitor without a position sits at
 * (0, 0).
 */
export function monitorArea(monitor: Monitor, devicePixelRatio?: number): LogicalArea {
  const scale = monitor.scaleFactor || devicePixelRatio || 1;
  return {
    x: (monitor.position?.x ?? 0) / scale,
    y: (monitor.position?.y ?? 0) / scale,
    width: monitor.size.width / scale,
    height: monitor.size.height / scale,
  };
}

/** Without a monitor: the page's available screen size, 1920 x 1080 when unknown. */
export function fallbackArea(availWidth?: number, availHeight?: number): LogicalArea {
  return { x: 0, y: 0, width: availWidth || DEFAULT_AREA.width, height: availHeight || DEFAULT_AREA.height };
}

/** The bar's top-left corner: centred, 60 px above the bottom edge, never above y = 10. */
export function barPosition(area: LogicalArea): { x: number; y: number } {
  const x = Math.round(area.x + (area.width - BAR_WIDTH) / 2);
  const y = Math.round(area.y + area.height - BAR_HEIGHT - BAR_BOTTOM_GAP);
  return { x, y: Math.max(BAR_MIN_TOP, y) };
}

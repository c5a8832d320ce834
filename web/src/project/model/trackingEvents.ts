// Readers of the recorded input events as the preview and the export request
// need them. Besides the flat form (`event_type.type` with its fields) the same
// fields are accepted in a nested `MouseMove`, `Click` or `KeyPress` record
// inside `event_type`.
import type { TrackingEvent } from './types';

type Fields = Record<string, unknown>;

const nested = (e: TrackingEvent, key: string): Fields | undefined => {
  const value = (e.event_type as Fields | undefined)?.[key];
  return value && typeof value === 'object' ? (value as Fields) : undefined;
};

export function eventTimeMs(e: TrackingEvent): number {
  return typeof e.timestamp_ms === 'number' && Number.isFinite(e.timestamp_ms) ? e.timestamp_ms : 0;
}

export function isKeyEvent(e: TrackingEvent): boolean {
  const type = e.event_type?.type;
  return type === 'key_press' || type === 'key_down' || nested(e, 'KeyPress') !== undefined;
}

export function isClickEvent(e: TrackingEvent): boolean {
  return e.event_type?.type === 'click' || nested(e, 'Click') !== undefined;
}

export function isClickPress(e: TrackingEvent): boolean {
  if (!isClickEvent(e)) return false;
  const action = e.event_type?.action ?? nested(e, 'Click')?.action;
  return action === 'press';
}

function ratiosOf(fields: Fields | undefined): { x: number; y: number } | null {
  if (!fields) return null;
  const { x_ratio: x, y_ratio: y } = fields;
  return typeof x === 'number' && typeof y === 'number' && Number.isFinite(x) && Number.isFinite(y) ? { x, y } : null;
}

/** The event's position as ratios of the captured area, or null when it carries none. */
export function eventRatios(e: TrackingEvent): { x: number; y: number } | null {
  return ratiosOf(e.event_type as Fields) ?? ratiosOf(nested(e, 'MouseMove')) ?? ratiosOf(nested(e, 'Click'));
}

/** Index of the first event with time >= t in a list sorted by time. */
export function lowerBound(events: readonly TrackingEvent[], t: number, from = 0, to = events.length): number {
  let lo = from;
  let hi = to;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (eventTimeMs(events[mid]) < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Index of the first event with time > t in a list sorted by time. */
export function upperBound(events: readonly TrackingEvent[], t: number, from = 0, to = events.length): number {
  let lo = from;
  let hi = to;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (eventTimeMs(events[mid]) <= t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The key combination a key press shows in the keystroke pill: its `shortcut`
 * text (the held modifiers and the key), on the press only, not on the key's
 * release; null for every other event.
 */
export function pressedShortcut(e: TrackingEvent): string | null {
  const flat = e.event_type?.type === 'key_press' ? (e.event_type as Fields) : undefined;
  const fields = flat ?? nested(e, 'KeyPress');
  if (!fields) return null;
  const { shortcut, action } = fields;
  if (typeof shortcut !== 'string' || shortcut === '' || action === 'up') return null;
  return shortcut;
}

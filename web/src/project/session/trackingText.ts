// A session's tracking_events.json read in the page, with the native reader's
// rules: the events command answers the file's JSON as it stands when the
// whole text is valid UTF-8 and strict JSON nested at most 256 levels, whose
// numbers are finite and whose integers fit 64 bits; anything else reads as no
// events. Elements of the list that are not objects are no events and are
// left out, as the native reader leaves them out. The few texts whose verdict JSON.parse cannot reproduce (long digit
// runs, surrogate escapes) and texts too large for the engine are left to the
// native reader, so the page's answer never differs from the command's.
import type { TrackingEvent } from '../model/types';

const MAX_DEPTH = 256;

// A run of 19 digits may be an integer beyond 64 bits (refused natively,
// rounded by JSON.parse); a \uD800-\uDFFF escape may be a lone surrogate
// (refused natively, kept by JSON.parse).
export const NATIVE_ONLY = /\d{19}|\\u[dD][89abAB]/;

/** Finite numbers and containers nested at most MAX_DEPTH deep; `depth` counts the containers around `value`. */
export function withinLimits(value: unknown, depth: number): boolean {
  if (typeof value === 'number') return Number.isFinite(value);
  if (value === null || typeof value !== 'object') return true;
  if (depth >= MAX_DEPTH) return false;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i += 1) {
      if (!withinLimits(value[i], depth + 1)) return false;
    }
    return true;
  }
  const record = value as Record<string, unknown>;
  for (const key of Object.keys(record)) {
    if (!withinLimits(record[key], depth + 1)) return false;
  }
  return true;
}

/** Whether a list element is an event at all: an object (not a list, not null). */
export const isEventRecord = (value: unknown): value is TrackingEvent =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/** Marks bytes that are not UTF-8. */
export const NOT_UTF8 = Symbol('not UTF-8');

/** The bytes as text, NOT_UTF8, or null for a text beyond the engine's string length (no verdict). */
export function strictText(bytes: ArrayBuffer | Uint8Array): string | typeof NOT_UTF8 | null {
  try {
    // A byte order mark is not JSON whitespace for the native reader either.
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch (error) {
    return error instanceof TypeError ? NOT_UTF8 : null;
  }
}

/**
 * The events the native reader answers for a tracking file's bytes (the
 * list's objects; an empty list for a damaged file or one that holds no
 * list), or null when only the native reader can tell.
 */
export function trackingEventsFromBytes(bytes: ArrayBuffer | Uint8Array): TrackingEvent[] | null {
  const text = strictText(bytes);
  if (text === NOT_UTF8) return [];
  if (text === null) return null;
  if (NATIVE_ONLY.test(text)) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    return error instanceof SyntaxError ? [] : null;
  }
  if (!withinLimits(value, 0)) return [];
  return Array.isArray(value) ? value.filter(isEventRecord) : [];
}

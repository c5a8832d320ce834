// Cuts and the trim range as the editor keeps them: merged, ordered and
// within the recording's length.
import { MendLog, readNumber, storedTimeRange, timeBoundMs, type StoredListContext } from './documentFields';
import { randomBase36Id } from './ids';
import { eventAtTime } from './packedEvents';
import type { Cut, TrackingEvent, TrimRange } from './types';

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

const looseContext = (place: string, totalMs: number): StoredListContext => ({ place, log: new MendLog(), totalMs });

/**
 * A stored cut list made sound: non-cuts and empty cuts dropped, bounds
 * clamped to 0..totalMs (when a length is known), overlapping or touching cuts
 * merged into their earliest member (a "mouse_silence" member marks the merged
 * cut), ordered by start. Times beyond any recording are noted as mended.
 */
export function normalizeCuts(values: unknown[], totalMs: number, context = looseContext('cuts', totalMs)): Cut[] {
  const { log } = context;
  const times = storedTimeRange(totalMs);
  const endBound = timeBoundMs(totalMs);
  const cuts: Cut[] = [];
  values.forEach((value, index) => {
    const place = `${context.place}[${index}]`;
    if (typeof value !== 'object' || value === null || Array.isArray(value)) {
      log.note(place);
      return;
    }
    const raw = value as Record<string, unknown>;
    const storedStart = readNumber(raw.startMs, times, `${place}.startMs`, log);
    const storedEnd = readNumber(raw.endMs, times, `${place}.endMs`, log);
    if (storedStart === undefined || storedEnd === undefined) {
      if (raw.startMs === undefined || raw.endMs === undefined) log.note(place);
      return;
    }
    const startMs = Math.min(storedStart, endBound);
    const endMs = Math.min(storedEnd, endBound);
    if (endMs <= startMs) return;
    cuts.push({
      id: typeof raw.id === 'string' && raw.id !== '' ? raw.id : randomBase36Id(),
      startMs,
      endMs,
      cutType: typeof raw.cutType === 'string' && raw.cutType !== '' ? raw.cutType : 'manual',
    });
  });
  cuts.sort((a, b) => a.startMs - b.startMs);
  const merged: Cut[] = [];
  for (const cut of cuts) {
    const last = merged[merged.length - 1];
    if (last && cut.startMs <= last.endMs) {
      last.endMs = Math.max(last.endMs, cut.endMs);
      if (cut.cutType === 'mouse_silence') last.cutType = 'mouse_silence';
    } else {
      merged.push(cut);
    }
  }
  return merged;
}

/**
 * A stored trim range against the project's length: the stored points are kept
 * and clamped into 0..totalMs; a missing or empty out point becomes the end.
 * Points beyond any recording are noted as mended.
 */
export function normalizeTrimRange(
  value: unknown,
  totalMs: number,
  fallbackOutMs: number,
  context = looseContext('trimRange', totalMs),
): TrimRange {
  const raw = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const { log, place } = context;
  const times = storedTimeRange(totalMs);
  let inTimeMs = readNumber(raw.inTimeMs, times, `${place}.inTimeMs`, log) ?? 0;
  let outTimeMs = readNumber(raw.outTimeMs, times, `${place}.outTimeMs`, log) ?? NaN;
  if (totalMs > 0) {
    if (!(outTimeMs > inTimeMs) || outTimeMs > totalMs) outTimeMs = totalMs;
    if (inTimeMs >= outTimeMs) inTimeMs = 0;
  } else if (!(outTimeMs > inTimeMs)) {
    outTimeMs = fallbackOutMs > inTimeMs ? fallbackOutMs : inTimeMs;
  }
  return { inTimeMs, outTimeMs };
}

/**
 * The out point after the preview reported the true length: an out point that
 * is unset (not after the in point), beyond the end, or at the end of the
 * length the editor knew follows the true end; any other out point stays.
 */
export function trimAfterLengthReport(trim: TrimRange, reportedMs: number, knownMs: number): TrimRange {
  if (!(reportedMs > 0)) return trim;
  const atKnownEnd = knownMs > 0 && Math.abs(trim.outTimeMs - knownMs) <= 1 && Math.abs(reportedMs - knownMs) > 500;
  if (trim.outTimeMs <= trim.inTimeMs || trim.outTimeMs > reportedMs || atKnownEnd) {
    const inTimeMs = trim.inTimeMs < reportedMs ? trim.inTimeMs : 0;
    if (trim.inTimeMs === inTimeMs && trim.outTimeMs === reportedMs) return trim;
    return { inTimeMs, outTimeMs: reportedMs };
  }
  return trim;
}

const eventTime = (e: TrackingEvent) => (isNumber(e?.timestamp_ms) ? e.timestamp_ms : 0);

/** A copy sorted by timestamp_ms (absent counting as 0), equal times in their order. */
export function sortEvents(events: TrackingEvent[]): TrackingEvent[] {
  // The tracker writes its file in time order: one pass finds that out, and
  // an hour of 60 Hz moves is then copied instead of sorted.
  let sorted = true;
  for (let i = 1; i < events.length && sorted; i++) sorted = eventTime(events[i - 1]) <= eventTime(events[i]);
  if (sorted) return events.slice();
  return events
    .map((event, index) => ({ event, index }))
    .sort((a, b) => eventTime(a.event) - eventTime(b.event) || a.index - b.index)
    .map(({ event }) => event);
}

/** Events moved onto the project's time axis by the start of their scene. */
export function shiftEvents(events: TrackingEvent[], offsetMs: number): TrackingEvent[] {
  if (offsetMs === 0) {
    // The first scene's events are on the axis already; only an event without a time needs a copy.
    return events.every((e) => isNumber(e?.timestamp_ms)) ? events : events.map((e) => eventAtTime(e, eventTime(e)));
  }
  return events.map((e) => eventAtTime(e, eventTime(e) + offsetMs));
}

// Zoom keyframes: one complete form for every reader, the automatic keyframes
// made from the recorded clicks, and keyframes added on the canvas.
import { LOOKS } from '../looks/looks';
import { MendLog, ZOOM_SCALE_RANGE, readLength, readNumber, storedTimeRange, timeBoundMs, type StoredListContext } from './documentFields';
import { randomKeyframeId } from './ids';
import { PackedMove } from './packedEvents';
import type { Keyframe, TrackingEvent } from './types';

/**
 * The length given on read to a keyframe stored without one (absent or not
 * above 0), so the preview, the timeline and the export agree: the length the
 * preview's camera gives such a keyframe.
 */
export const DEFAULT_KEYFRAME_DURATION_MS = LOOKS.defaults.keyframeDurationMs;
export const DEFAULT_ZOOM_SCALE = 1.85;

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const clamp = (value: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, value));

const looseContext = (): StoredListContext => ({ place: 'keyframes', log: new MendLog(), totalMs: 0 });

/**
 * A stored keyframe in complete form, or null when it is not a keyframe
 * object. Every number passes the document check: times within the
 * recording, zoom within the timeline's limits, focal ratios within the frame.
 */
export function normalizeKeyframe(
  value: unknown,
  fallbackId: () => number,
  context: StoredListContext = looseContext(),
): Keyframe | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    context.log.note(context.place);
    return null;
  }
  const raw = value as Record<string, unknown>;
  const { log, place } = context;
  const endMs = timeBoundMs(context.totalMs);
  const times = storedTimeRange(context.totalMs);
  const ratio = { min: 0, max: 1 };
  const timeMs = readNumber(raw.timeMs, times, `${place}.timeMs`, log) ?? 0;
  // A length of 0 or none is a keyframe stored without one (the reader's default applies).
  const storedLength = readLength(raw.durationMs, times.max, `${place}.durationMs`, log);
  const keyframe: Keyframe = {
    id: isNumber(raw.id) ? raw.id : fallbackId(),
    timeMs: Math.min(timeMs, endMs),
    durationMs: Math.min(storedLength ?? DEFAULT_KEYFRAME_DURATION_MS, endMs),
    zoomScale:
      readNumber(raw.zoomScale, ZOOM_SCALE_RANGE, `${place}.zoomScale`, log) ??
      readNumber(raw.zoom, ZOOM_SCALE_RANGE, `${place}.zoom`, log) ??
      DEFAULT_ZOOM_SCALE,
    focalXRatio: readNumber(raw.focalXRatio, ratio, `${place}.focalXRatio`, log) ?? 0.5,
    focalYRatio: readNumber(raw.focalYRatio, ratio, `${place}.focalYRatio`, log) ?? 0.5,
  };
  if (raw.id !== undefined && !isNumber(raw.id)) log.note(`${place}.id`);
  if (typeof raw.label === 'string') keyframe.label = raw.label;
  else if (raw.label !== undefined) log.note(`${place}.label`);
  return keyframe;
}

/** A stored keyframe list in complete form; ids made unique. */
export function normalizeKeyframes(
  values: unknown[],
  random: () => number = Math.random,
  context: StoredListContext = looseContext(),
): Keyframe[] {
  const seen = new Set<number>();
  const freshId = () => {
    let id = randomKeyframeId(random);
    while (seen.has(id)) id += 1;
    return id;
  };
  const out: Keyframe[] = [];
  values.forEach((value, index) => {
    const keyframe = normalizeKeyframe(value, freshId, { ...context, place: `${context.place}[${index}]` });
    if (!keyframe) return;
    if (seen.has(keyframe.id)) keyframe.id = freshId();
    seen.add(keyframe.id);
    out.push(keyframe);
  });
  return out;
}

export const keyframeDurationMs = (k: Keyframe) =>
  isNumber(k.durationMs) && k.durationMs > 0 ? k.durationMs : DEFAULT_KEYFRAME_DURATION_MS;

// Automatic zoom keyframes from clicks.
const LEAD_MS = 1000;
const SHORTEST_MS = 4500;
const TYPING_GAP_MS = 2200;
const TYPING_TAIL_MS = 1400;
const REZOOM_SPACING_MS = 2000;
const REZOOM_DISTANCE = 0.12;
const SHORTEST_SHORTENED_MS = 1500;

export interface ScreenSize {
  width: number;
  height: number;
}

export const DEFAULT_SCREEN: ScreenSize = { width: 1920, height: 1080 };

const eventTime = (e: TrackingEvent) => (isNumber(e.timestamp_ms) ? e.timestamp_ms : 0);

function focalRatio(ratio: unknown, pixels: unknown, extent: number): number {
  if (isNumber(ratio)) return ratio;
  const px = isNumber(pixels) && pixels !== 0 ? pixels : extent / 2;
  return px / extent;
}

/** Index of the first of the ascending `times` at or after `t`. */
function firstAtOrAfter(times: readonly number[], t: number): number {
  let lo = 0;
  let hi = times.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (times[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The automatic zoom keyframes of a recording, from its clicks and typing. */
export function generateClickZoomKeyframes(
  events: TrackingEvent[],
  screen: ScreenSize = DEFAULT_SCREEN,
  random: () => number = Math.random,
): Keyframe[] {
  const width = screen.width > 0 ? screen.width : DEFAULT_SCREEN.width;
  const height = screen.height > 0 ? screen.height : DEFAULT_SCREEN.height;
  const made: Keyframe[] = [];
  const keyTimes: number[] = [];
  for (const event of events) {
    // A packed move (nearly every event) is neither a key nor a click, and makes its fields only when asked.
    if (event instanceof PackedMove) continue;
    const kind = event?.event_type?.type;
    if (kind === 'key_press' || kind === 'key_down') keyTimes.push(eventTime(event));
  }
  let keyTimesSorted = true;
  for (let k = 1; k < keyTimes.length && keyTimesSorted; k++) keyTimesSorted = keyTimes[k - 1] <= keyTimes[k];
  for (const event of events) {
    if (event instanceof PackedMove) continue;
    const type = event?.event_type;
    if (!type || type.type !== 'click') continue;
    if (type.action !== undefined && type.action !== 'press') continue;

    const t = eventTime(event);
    const start = Math.max(0, t - LEAD_MS);
    const fx = focalRatio(type.x_ratio, type.x, width);
    const fy = focalRatio(type.y_ratio, type.y, height);

    const prev = made.length > 0 ? made[made.length - 1] : undefined;
    if (prev) {
      const prevEnd = prev.timeMs + keyframeDurationMs(prev);
      const distance = Math.hypot(fx - (prev.focalXRatio ?? 0.5), fy - (prev.focalYRatio ?? 0.5));
      const farEnough = t >= prev.timeMs + REZOOM_SPACING_MS && distance > REZOOM_DISTANCE;
      if (t < prevEnd && !farEnough) continue;
    }

    let typingEnd = t;
    // Only key presses take part; in a time-ordered list the walk starts at the first one at or after t.
    for (let k = keyTimesSorted ? firstAtOrAfter(keyTimes, t) : 0; k < keyTimes.length; k++) {
      const time = keyTimes[k];
      if (time < t) continue;
      if (time > typingEnd + TYPING_GAP_MS) break;
      typingEnd = time;
    }
    const end = typingEnd > t ? typingEnd + TYPING_TAIL_MS : t + SHORTEST_MS;
    const length = Math.max(SHORTEST_MS, end - start);

    if (prev && prev.timeMs + keyframeDurationMs(prev) > start) {
      prev.durationMs = Math.max(SHORTEST_SHORTENED_MS, start - prev.timeMs);
    }
    made.push({
      id: randomKeyframeId(random),
      timeMs: start,
      durationMs: length,
      zoomScale: DEFAULT_ZOOM_SCALE,
      focalXRatio: clamp(fx, 0.15, 0.85),
      focalYRatio: clamp(fy, 0.15, 0.85),
    });
  }
  return made;
}

const FALLBACKS = [
  { at: 0.25, zoomScale: 1.85, focalXRatio: 0.35, focalYRatio: 0.35 },
  { at: 0.6, zoomScale: 2, focalXRatio: 0.72, focalYRatio: 0.65 },
  { at: 0.85, zoomScale: 1.75, focalXRatio: 0.45, focalYRatio: 0.5 },
];

/** The three keyframes of a recording without clicks. */
export function fallbackKeyframes(lengthMs: number, random: () => number = Math.random): Keyframe[] {
  return FALLBACKS.map(({ at, ...look }) => ({
    id: random(),
    timeMs: Math.max(0, Math.round(at * lengthMs) - 3000),
    durationMs: 6000,
    ...look,
  }));
}

/**
 * The zooms a session starts with, however it is first opened (right after
 * its recording, or from the library before it has a document): one per
 * click of its events, or the fallback zooms over its length when it has no
 * clicks.
 */
export function sessionKeyframes(
  events: TrackingEvent[],
  lengthMs: number,
  screen: ScreenSize = DEFAULT_SCREEN,
  random: () => number = Math.random,
): Keyframe[] {
  const fromClicks = events.length > 0 ? generateClickZoomKeyframes(events, screen, random) : [];
  return fromClicks.length > 0 ? fromClicks : fallbackKeyframes(lengthMs, random);
}

/**
 * A click on the canvas at `timeMs`: the keyframe covering that time ends
 * there; otherwise a "Custom Zoom" keyframe is added around it.
 */
export function keyframesAfterCanvasClick(
  keyframes: Keyframe[],
  timeMs: number,
  focalX: number,
  focalY: number,
  nowMs: number,
): Keyframe[] {
  const covering = keyframes.find((k) => timeMs >= k.timeMs && timeMs < k.timeMs + keyframeDurationMs(k));
  if (covering) {
    return keyframes.map((k) => (k === covering ? { ...k, durationMs: Math.max(10, timeMs - k.timeMs) } : k));
  }
  const added: Keyframe = {
    id: nowMs,
    timeMs: Math.max(0, timeMs - 3000),
    durationMs: 6000,
    zoomScale: DEFAULT_ZOOM_SCALE,
    focalXRatio: clamp(focalX, 0.1, 0.9),
    focalYRatio: clamp(focalY, 0.1, 0.9),
    label: `Custom Zoom ${keyframes.length + 1}`,
  };
  return [...keyframes, added].sort((a, b) => a.timeMs - b.timeMs);
}

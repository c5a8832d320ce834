// What an append does to the user's edits. The media grow at their end only,
// so every time before the join still names the same picture: the cuts, the
// in point, the zooms and the look stay as they were. The appended part
// brings the automatic zooms of its own clicks (an imported clip has none),
// and an out point that stood at the old end follows the end.
import { generateClickZoomKeyframes, type ScreenSize } from '../model/keyframes';
import type { Cut, Keyframe, TrackingEvent, TrimRange } from '../model/types';

/** The edits an undo step holds. */
export interface ProjectEdits {
  cuts: Cut[];
  keyframes: Keyframe[];
  trimRange: TrimRange;
}

/** Where the media were joined and how long they are now, in recording ms. */
export interface AppendJoin {
  /** The length the project had: where its out point could stand. */
  oldEndMs: number;
  /** The grown length. */
  newEndMs: number;
  /** Where the appended part begins in the joined recording. */
  joinMs: number;
}

/**
 * How far before the old end an out point still counts as standing at it:
 * the preview's own length report may put it up to this much short of the
 * probed length (it follows a report only beyond this difference).
 */
export const AT_END_TOLERANCE_MS = 500;

const isTime = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;

/** The trim range after an append: the in point stays; an out point at the old end moves to the new end. */
export function trimAfterAppend(trim: TrimRange, join: AppendJoin): TrimRange {
  const atOldEnd = trim.outTimeMs >= join.oldEndMs - AT_END_TOLERANCE_MS;
  return atOldEnd && join.newEndMs > trim.outTimeMs ? { inTimeMs: trim.inTimeMs, outTimeMs: join.newEndMs } : trim;
}

/**
 * The automatic zooms of the clicks recorded in the appended part: events at
 * or after the join. A zoom's lead-in stops at the join, never reaching back
 * over the recording before it.
 */
export function appendedKeyframes(
  events: readonly TrackingEvent[],
  joinMs: number,
  screen?: ScreenSize,
  random?: () => number,
): Keyframe[] {
  const own = events.filter((e) => isTime(e?.timestamp_ms) && e.timestamp_ms >= joinMs);
  return generateClickZoomKeyframes(own, screen, random).map((k) => {
    if (k.timeMs >= joinMs) return k;
    const durationMs = Math.max(0, (k.durationMs ?? 0) - (joinMs - k.timeMs));
    return { ...k, timeMs: joinMs, durationMs };
  });
}

/** One undo step's edits as they read after the append. */
export function editsAfterAppend(edits: ProjectEdits, join: AppendJoin, added: readonly Keyframe[]): ProjectEdits {
  const keyframes = added.length > 0 ? [...edits.keyframes, ...added].sort((a, b) => a.timeMs - b.timeMs) : edits.keyframes;
  return { cuts: edits.cuts, keyframes, trimRange: trimAfterAppend(edits.trimRange, join) };
}

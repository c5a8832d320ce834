// What the export holds, on the recording axis: the trim range without its
// cuts. The editor's position and play start follow it, so that the paused
// preview and the first played frame are ones the export contains.
import type { Cut, TrimRange } from './types';

type Span = Pick<Cut, 'startMs' | 'endMs'>;

/** A time inside a cut moves to the cut's end (on through cuts that touch or overlap it). */
export function skipCuts(timeMs: number, cuts: readonly Span[]): number {
  let t = timeMs;
  for (let moved = true; moved; ) {
    moved = false;
    for (const cut of cuts) {
      if (cut.startMs <= t && t < cut.endMs) {
        t = cut.endMs;
        moved = true;
      }
    }
  }
  return t;
}

/**
 * Where Play starts from `positionMs`: there, unless it lies before the in
 * point, at or within `restartWithinMs` of the out point, or past it; then at
 * the in point. A start inside a cut moves past it.
 */
export function playStartMs(positionMs: number, trim: TrimRange, cuts: readonly Span[], restartWithinMs = 150): number {
  const { inTimeMs, outTimeMs } = trim;
  const ranged = outTimeMs > inTimeMs;
  const outside = ranged && (positionMs < inTimeMs || positionMs >= outTimeMs - restartWithinMs);
  return skipCuts(outside ? inTimeMs : positionMs, cuts);
}

/** The exported length: the trim range less the parts of cuts inside it. */
export function exportedLengthMs(trim: TrimRange, cuts: readonly Span[]): number {
  const { inTimeMs, outTimeMs } = trim;
  if (!(outTimeMs > inTimeMs)) return 0;
  // Cuts merged first, so overlapping ones count once.
  const sorted = [...cuts].filter((c) => c.endMs > c.startMs).sort((a, b) => a.startMs - b.startMs);
  let removed = 0;
  let reached = inTimeMs;
  for (const cut of sorted) {
    const from = Math.max(cut.startMs, reached);
    const to = Math.min(cut.endMs, outTimeMs);
    if (to > from) removed += to - from;
    reached = Math.max(reached, Math.min(cut.endMs, outTimeMs));
  }
  return Math.max(0, outTimeMs - inTimeMs - removed);
}

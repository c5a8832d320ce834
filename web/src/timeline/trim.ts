// The two trim handles: export in and out points in recording ms.
import type { TrimRange } from '../project/model/types';

/** The handles keep at least this much between the in and the out point. */
export const MIN_TRIM_MS = 1000;

export function draggedTrimIn(start: TrimRange, dMs: number): TrimRange {
  const inTimeMs = Math.max(0, Math.min(start.inTimeMs + dMs, start.outTimeMs - MIN_TRIM_MS));
  return { inTimeMs, outTimeMs: start.outTimeMs };
}

export function draggedTrimOut(start: TrimRange, dMs: number, totalRecordingMs: number): TrimRange {
  const outTimeMs = Math.min(totalRecordingMs, Math.max(start.outTimeMs + dMs, start.inTimeMs + MIN_TRIM_MS));
  return { inTimeMs: start.inTimeMs, outTimeMs };
}

/** An absent range counts as the whole edited length. */
export function effectiveTrimRange(range: TrimRange | null | undefined, editedDurationMs: number): TrimRange {
  return range ?? { inTimeMs: 0, outTimeMs: editedDurationMs };
}

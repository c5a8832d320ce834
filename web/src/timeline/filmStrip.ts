// The frame marks along a scene's block on the screen row: one per two
// seconds of the scene, never closer than a mark's icon allows, and only
// those near the view are made (an hour holds 1,800 of them, each laid out
// again on every edit).

export const MARK_EVERY_MS = 2000;
/** Marks closer than this at the timeline's zoom are thinned out. */
export const MIN_MARK_PX = 16;

export interface FilmMarks {
  /** How many marks divide the block. */
  count: number;
  /** The marks [first, last) that stand in the shown range. */
  first: number;
  last: number;
}

/**
 * The marks of a block of `widthPx` from `leftPx` for a scene of
 * `durationMs`, and which of them meet the content range [fromPx, toPx).
 */
export function filmMarks(durationMs: number, leftPx: number, widthPx: number, fromPx: number, toPx: number): FilmMarks {
  const byTime = Math.max(1, Math.floor(durationMs / MARK_EVERY_MS));
  const count = Math.max(1, Math.min(byTime, Math.floor(widthPx / MIN_MARK_PX)));
  const width = widthPx / count;
  if (!(width > 0)) return { count, first: 0, last: 0 };
  const first = Math.min(count, Math.max(0, Math.floor((fromPx - leftPx) / width)));
  const last = Math.min(count, Math.max(first, Math.ceil((toPx - leftPx) / width)));
  return { count, first, last };
}

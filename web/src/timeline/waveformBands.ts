// Which stretches of the audio row to draw again after an edit. A cut or an
// undo leaves the columns before it as they were (and, in a steady sound,
// many after it), so only the stretches whose heights changed are cleared and
// drawn, each exactly as a drawing of the whole row would leave it.

/**
 * A stretch of the backing store, device pixels [fromPx, toPx), holding
 * exactly the bars of columns first..last (inclusive).
 */
export interface RedrawBand {
  fromPx: number;
  toPx: number;
  first: number;
  last: number;
}

/** Changed columns this close together are drawn in one band. */
export const JOIN_COLUMNS = 8;

/** Whether column `c` starts on a whole device pixel (so no bar shares a pixel across its edge). */
function onWholePixel(c: number, ratio: number): boolean {
  return Math.abs(c * ratio - Math.round(c * ratio)) < 1e-6;
}

/**
 * The bands to draw again when the row's heights go from `before` to `after`
 * (one per column, the same count) on a store `storeWidthPx` device pixels
 * wide with `ratio` of them per column. Each band starts and ends where a
 * column starts on a whole device pixel (or at the store's ends), so no bar
 * reaches across its edges: its pixels are cleared and drawn as a drawing of
 * the whole row would leave them, and the pixels outside it are left alone.
 */
export function changedBands(
  before: ArrayLike<number>,
  after: ArrayLike<number>,
  ratio: number,
  storeWidthPx: number,
  joinColumns: number = JOIN_COLUMNS,
): RedrawBand[] {
  const columns = after.length;
  const bands: RedrawBand[] = [];
  for (let x = 0; x < columns; x++) {
    if (before[x] === after[x]) continue;
    let first = x;
    while (first > 0 && !onWholePixel(first, ratio)) first--;
    let end = x + 1;
    while (end < columns && !onWholePixel(end, ratio)) end++;
    const band = bands[bands.length - 1];
    if (band && first - band.last - 1 <= joinColumns) band.last = Math.max(band.last, end - 1);
    else bands.push({ fromPx: Math.round(first * ratio), toPx: 0, first, last: end - 1 });
  }
  for (const band of bands) band.toPx = band.last === columns - 1 ? storeWidthPx : Math.round((band.last + 1) * ratio);
  return bands;
}

import { describe, expect, it } from 'vitest';
import { changedBands } from './waveformBands';

const row = (...heights: number[]) => Float32Array.from(heights);

describe('bands of the audio row drawn again', () => {
  it.each([
    ['nothing changed', row(1, 2, 3), row(1, 2, 3), 1, 3, []],
    ['one column', row(1, 2, 3, 4), row(1, 9, 3, 4), 1, 4, [{ fromPx: 1, toPx: 2, first: 1, last: 1 }]],
    ['everything after an edit, to the store\'s end', row(1, 2, 3, 4), row(1, 2, 4, 5), 1, 4, [{ fromPx: 2, toPx: 4, first: 2, last: 3 }]],
    ['the first and the last column', row(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), row(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2), 1, 12, [
      { fromPx: 0, toPx: 1, first: 0, last: 0 },
      { fromPx: 11, toPx: 12, first: 11, last: 11 },
    ]],
    ['runs within the join distance make one band', row(1, 1, 1, 1, 1, 1), row(2, 1, 1, 2, 1, 1), 1, 6, [{ fromPx: 0, toPx: 4, first: 0, last: 3 }]],
    ['runs farther apart make two', row(1, 1, 1, 1, 1, 1), row(2, 1, 1, 1, 2, 1), 1, 6, [
      { fromPx: 0, toPx: 1, first: 0, last: 0 },
      { fromPx: 4, toPx: 5, first: 4, last: 4 },
    ]],
    ['a whole ratio: the column\'s own pixels', row(1, 2, 3), row(1, 5, 3), 2, 6, [{ fromPx: 2, toPx: 4, first: 1, last: 1 }]],
    // At 1.5 every second column starts on a whole pixel: column 1 ([1.5, 3)) shares pixel 1 with column 0.
    ['a ratio that is not whole: out to columns on whole pixels', row(1, 2, 3, 4, 5), row(1, 9, 3, 4, 5), 1.5, 8, [{ fromPx: 0, toPx: 3, first: 0, last: 1 }]],
    ['a ratio that is not whole, at the store\'s end', row(1, 2, 3), row(1, 2, 7), 1.25, 4, [{ fromPx: 0, toPx: 4, first: 0, last: 2 }]],
  ])('%s', (_name, before, after, ratio, storeWidth, bands) => {
    expect(changedBands(before, after, ratio, storeWidth, 2)).toEqual(bands);
  });

  it('every changed column lies in a band, and no column reaches across a band\'s edge', () => {
    const count = 40;
    const before = row(...Array.from({ length: count }, (_, x) => x % 3));
    const changed = [7, 23, 24, 39];
    const after = row(...Array.from({ length: count }, (_, x) => (changed.includes(x) ? 9 : x % 3)));
    for (const ratio of [1, 1.25, 1.5, 2, 2.75]) {
      const storeWidth = Math.round(count * ratio);
      const bands = changedBands(before, after, ratio, storeWidth, 2);
      for (const x of changed) expect(bands.some((b) => b.first <= x && x <= b.last)).toBe(true);
      for (const band of bands) {
        for (let c = 0; c < count; c++) {
          const meets = (c + 1) * ratio > band.fromPx + 1e-9 && c * ratio < band.toPx - 1e-9;
          expect(meets).toBe(c >= band.first && c <= band.last);
        }
      }
    }
  });
});

import { describe, expect, it } from 'vitest';
import { filmMarks } from './filmStrip';
import { shownRange } from './useShownRange';

describe('film marks', () => {
  it.each([
    // durationMs, leftPx, widthPx, fromPx, toPx -> count, first, last
    ['a short scene wholly in view', 10_000, 0, 500, -1000, 2000, { count: 5, first: 0, last: 5 }],
    ['a scene shorter than one mark', 1500, 0, 300, 0, 1000, { count: 1, first: 0, last: 1 }],
    ['an hour at 100 px a mark, view in the middle', 3_600_000, 0, 180_000, 90_000, 93_000, { count: 1800, first: 900, last: 930 }],
    ['an hour fitted in 1,000 px: thinned to 16 px', 3_600_000, 0, 1000, 0, 3000, { count: 62, first: 0, last: 62 }],
    ['a block past the range', 10_000, 5000, 500, 0, 3000, { count: 5, first: 0, last: 0 }],
    ['a block before the range', 10_000, 0, 500, 3000, 6000, { count: 5, first: 5, last: 5 }],
    ['a block without width', 10_000, 0, 0, 0, 1000, { count: 1, first: 0, last: 0 }],
  ])('%s', (_, durationMs, leftPx, widthPx, fromPx, toPx, expected) => {
    expect(filmMarks(durationMs, leftPx, widthPx, fromPx, toPx)).toEqual(expected);
  });

  it('keeps the range in steps of a view, one view either side', () => {
    expect(shownRange(0, 1000)).toEqual([-1000, 2000]);
    expect(shownRange(999, 1000)).toEqual([-1000, 2000]);
    expect(shownRange(2500, 1000)).toEqual([1000, 4000]);
    expect(shownRange(500, 0)).toEqual([499, 502]);
  });
});

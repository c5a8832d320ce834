import { describe, expect, it } from 'vitest';

import { exportedLengthMs, playStartMs, skipCuts } from './exportedRange';

const cut = (startMs: number, endMs: number) => ({ startMs, endMs });
const trim = (inTimeMs: number, outTimeMs: number) => ({ inTimeMs, outTimeMs });

describe('the exported range', () => {
  it.each([
    ['before a cut', 999, [cut(1000, 2000)], 999],
    ['on its start', 1000, [cut(1000, 2000)], 2000],
    ['inside', 1600, [cut(1000, 2000)], 2000],
    ['on its end', 2000, [cut(1000, 2000)], 2000],
    ['into a touching cut', 1500, [cut(2000, 3000), cut(1000, 2000)], 3000],
    ['through overlapping cuts', 1200, [cut(1000, 2500), cut(2400, 2600)], 2600],
  ])('skipCuts %s', (_name, t, cuts, expected) => {
    expect(skipCuts(t, cuts)).toBe(expected);
  });

  it.each([
    ['inside the range stays', 3000, trim(2000, 8000), [], 3000],
    ['before the in point starts at it', 500, trim(2000, 8000), [], 2000],
    ['at the out point starts at the in point', 8000, trim(2000, 8000), [], 2000],
    ['just before the out point too', 7900, trim(2000, 8000), [], 2000],
    ['past the out point too', 9500, trim(2000, 8000), [], 2000],
    ['an in point inside a cut starts after the cut', 0, trim(2000, 8000), [cut(1500, 2500)], 2500],
    ['a position inside a cut starts after it', 4200, trim(2000, 8000), [cut(4000, 5000)], 5000],
    ['an empty range leaves the position', 4200, trim(0, 0), [], 4200],
  ])('playStartMs: %s', (_name, position, range, cuts, expected) => {
    expect(playStartMs(position, range, cuts)).toBe(expected);
  });

  it.each([
    ['untouched', trim(0, 10000), [], 10000],
    ['trimmed', trim(2000, 8000), [], 6000],
    ['a cut inside', trim(2000, 8000), [cut(3000, 4000)], 5000],
    ['cuts across both ends count inside only', trim(2000, 8000), [cut(1000, 3000), cut(7500, 9000)], 4500],
    ['overlapping cuts count once', trim(0, 10000), [cut(1000, 3000), cut(2000, 4000)], 7000],
    ['a cut outside counts nothing', trim(2000, 8000), [cut(8000, 9000)], 6000],
    ['an empty range', trim(5000, 5000), [], 0],
  ])('exportedLengthMs: %s', (_name, range, cuts, expected) => {
    expect(exportedLengthMs(range, cuts)).toBe(expected);
  });
});

import { describe, expect, it } from 'vitest';

import { levelBarWidth, levelFromMagnitudes } from './micLevel';

describe('levelFromMagnitudes', () => {
  it.each<[string, number[], number]>([
    ['silence', new Array(128).fill(0), 0],
    ['no data', [], 0],
    ['mean 64 is 50 %', new Array(128).fill(64), 50],
    ['a faint signal rounds down to 0', [0, 1], 0],
    ['mean 47.36 rounds to 37', [47.36], 37],
    ['mean 0.64 is exactly 0.5 % and rounds up', [0.64], 1],
    ['full scale is capped at 100', new Array(128).fill(255), 100],
  ])('%s', (_name, magnitudes, level) => {
    expect(levelFromMagnitudes(magnitudes)).toBe(level);
  });

  it.each([
    [0, 4],
    [3, 4],
    [37, 37],
  ])('a level of %d draws a bar %d %% wide', (level, width) => {
    expect(levelBarWidth(level)).toBe(width);
  });
});

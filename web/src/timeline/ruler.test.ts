import { describe, expect, it } from 'vitest';
import { formatRulerLabel, formatTimecode, rulerStepMs, rulerTicks } from './ruler';

describe('ruler step', () => {
  it.each([
    [601, 250],
    [600, 500],
    [301, 500],
    [300, 1000],
    [121, 1000],
    [120, 2000],
    [100, 2000],
    [61, 2000],
    [60, 5000],
    [50, 5000],
    [26, 5000],
    [25, 10000],
    [11, 10000],
    [10, 30000],
    [0.5, 30000],
  ])('%f px per second gives %i ms', (pxPerSecond, step) => {
    expect(rulerStepMs(pxPerSecond)).toBe(step);
  });

  it.each([
    ['ends on a step', 10000, 2000, [0, 2000, 4000, 6000, 8000, 10000]],
    ['last tick past the end', 7000, 5000, [0, 5000, 10000]],
    ['shorter than a step', 10, 30000, [0, 30000]],
  ])('ticks: %s', (_name, edited, step, ticks) => {
    expect(rulerTicks(edited as number, step as number)).toEqual(ticks);
  });
});

describe('time texts', () => {
  it.each([
    [0, '00:00.0'],
    [75300, '01:15.3'],
    [3723400, '62:03.4'],
    [59999, '00:59.9'],
    [-5, '00:00.0'],
  ])('timecode of %i is %s', (ms, text) => {
    expect(formatTimecode(ms)).toBe(text);
  });

  it.each([
    [500, 250, '0.5'],
    [65500, 500, '1:05.5'],
    [90000, 5000, '1:30'],
    [0, 1000, '0:00'],
    [10000, 2000, '0:10'],
    [0, 250, '0.0'],
  ])('ruler label of %i at step %i is %s', (ms, step, text) => {
    expect(formatRulerLabel(ms, step)).toBe(text);
  });
});

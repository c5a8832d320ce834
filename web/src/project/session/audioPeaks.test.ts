import { describe, expect, it } from 'vitest';
import { computePeaks } from './audioPeaks';

describe('computePeaks', () => {
  it.each([
    ['the loudest bucket becomes 1', [0.1, -0.5, 0.25, 0.05], 2, [1, 0.5]],
    ['a silent file stays all zeros', [0, 0, 0, 0], 2, [0, 0]],
    ['no samples at all', [], 3, [0, 0, 0]],
    ['trailing buckets of a short file are 0', [0.2, 0.4, -0.8], 4, [0.25, 0.5, 1, 0]],
    ['buckets round their size up', [0.1, 0.2, 0.3, 0.4, 0.5], 2, [0.6, 1]],
  ])('%s', (_name, samples, buckets, peaks) => {
    const got = computePeaks(Float32Array.from(samples as number[]), buckets as number);
    expect(got.length).toBe(peaks.length);
    got.forEach((v, i) => expect(v).toBeCloseTo((peaks as number[])[i], 6));
  });

  it('1000 samples in 800 buckets fill the first 500', () => {
    const samples = new Float32Array(1000).fill(0.3);
    const peaks = computePeaks(samples, 800);
    expect(peaks.length).toBe(800);
    expect(peaks.slice(0, 500).every((v) => v === 1)).toBe(true);
    expect(peaks.slice(500).every((v) => v === 0)).toBe(true);
  });

  it('800 buckets by default', () => {
    expect(computePeaks(new Float32Array(10)).length).toBe(800);
  });
});

import { describe, expect, it } from 'vitest';
import type { Cut } from '../project/model/types';
import { createTimeMap } from './timeMapping';
import { buildWaveformBars } from './waveform';

describe('waveform bars', () => {
  const cutOf = (ms: number): Cut[] => [{ id: 'c', startMs: 0, endMs: ms, cutType: 'manual' }];
  it.each([
    ['20 s', [], 20, 300],
    ['600 ms (a 1 s recording less a 400 ms cut)', cutOf(400), 1, 10],
    ['1 s', [], 1, 15],
  ])('%s edited give %i bars', (_name, cuts, secs, count) => {
    expect(buildWaveformBars([], createTimeMap(cuts as Cut[], secs as number))).toHaveLength(count);
  });

  it('placeholder bars are the same on every build and never below 0.01', () => {
    const map = createTimeMap([], 20);
    const first = buildWaveformBars([], map);
    expect(buildWaveformBars([], map)).toEqual(first);
    expect(Math.min(...first)).toBeGreaterThanOrEqual(0.01);
    expect(new Set(first).size).toBeGreaterThan(100);
  });

  it('bars after a cut show the peaks from after the cut', () => {
    // 10 s, 5000 peaks: each peak covers 2 ms and holds its own index.
    const peaks = Array.from({ length: 5000 }, (_, i) => i / 5000);
    const cuts: Cut[] = [{ id: 'c', startMs: 4000, endMs: 6000, cutType: 'manual' }];
    const bars = buildWaveformBars(peaks, createTimeMap(cuts, 10)); // 8 s edited: 120 bars
    expect(bars).toHaveLength(120);
    // Bar 60 stands at edited 4000 ms, which is recording 6000 ms.
    expect(bars[59]).toBeCloseTo(Math.floor(((59 / 120) * 8000) / 2) / 5000, 9);
    expect(bars[60]).toBeCloseTo(3000 / 5000, 9);
  });

  it('peaks that end early give way to placeholders', () => {
    const bars = buildWaveformBars([0.5], createTimeMap([], 2));
    expect(bars.every((v) => v === 0.5)).toBe(true);
    const short = buildWaveformBars([], createTimeMap([], 2));
    expect(short.every((v) => v !== 0.5)).toBe(true);
  });
});

import { describe, expect, it, vi } from 'vitest';
import type { Cut, Scene } from '../project/model/types';
import { createTimeMap } from './timeMapping';
import { OVERVIEW_STEP_MS, TILE_MS, columnHeights, levelOf, type SessionLevels } from './waveform';
import { WaveformLevels } from './waveformLevels';

const scene = (id: string, durationMs: number, sessionDir = `/s/${id}`): Scene => ({
  id,
  sessionDir,
  type: 'record',
  videoSrc: '',
  audioSrc: `asset://localhost/${id}.wav`,
  webcamSrc: '',
  durationMs,
});

/** Levels of a recording `ms` long: `loud` (0.9) from `on` to `off`, the floor (0.05) elsewhere. */
function toneLevels(ms: number, on: number, off: number, step = OVERVIEW_STEP_MS): Float32Array {
  return Float32Array.from({ length: Math.ceil(ms / step) }, (_, i) => (i * step >= on && i * step < off ? 0.9 : 0.05));
}

const overviewOnly = (overview: Float32Array): SessionLevels => ({ overview, tiles: new Map() });

/** The columns whose height is the tone's. */
function loudColumns(heights: Float32Array): number[] {
  return [...heights].flatMap((h, x) => (h > 0.5 ? [x] : []));
}

describe('waveform columns', () => {
  const ten = scene('a', 10_000);
  const levels = overviewOnly(toneLevels(10_000, 3000, 4000));

  it.each([
    // 10 s over 1000 px: 10 ms a column; the tone (3-4 s) is columns 300-399.
    ['the whole recording', [], 1000, 0, 1000, 300, 399],
    // A 1 s cut before the tone moves it 100 columns to the left.
    ['after a cut', [{ id: 'c', startMs: 1000, endMs: 2000, cutType: 'manual' }], 900, 0, 900, 200, 299],
    // Zoomed to 5000 px and scrolled to 2.5 s: the tone starts 50 columns in.
    ['zoomed and scrolled', [], 5000, 1250, 800, 250, 749],
  ])('%s: the tall columns stand at the tone', (_name, cuts, contentWidth, scrollLeft, columns, first, last) => {
    const map = createTimeMap(cuts as Cut[], 10);
    const heights = columnHeights({ map, scenes: [ten], contentWidth, scrollLeft, columns, levelsOf: () => levels });
    const loud = loudColumns(heights);
    expect([loud[0], loud[loud.length - 1], loud.length]).toEqual([first, last, last - first + 1]);
  });

  it('shows nothing past the end, for a scene without sound or before the levels arrive', () => {
    const map = createTimeMap([], 10);
    const noSound = columnHeights({ map, scenes: [ten], contentWidth: 1000, scrollLeft: 0, columns: 1200, levelsOf: () => null });
    expect(noSound.every((h) => h === 0)).toBe(true);
    const pending = columnHeights({
      map, scenes: [ten], contentWidth: 1000, scrollLeft: 0, columns: 10, levelsOf: () => ({ overview: null, tiles: new Map() }),
    });
    expect(pending.every((h) => h === 0)).toBe(true);
    const past = columnHeights({ map, scenes: [ten], contentWidth: 1000, scrollLeft: 0, columns: 1200, levelsOf: () => levels });
    expect(past.slice(1000).every((h) => h === 0)).toBe(true);
    expect(past[0]).toBeCloseTo(0.05);
  });

  it('takes each scene from its own session, at its own time', () => {
    const second = scene('b', 5000);
    const map = createTimeMap([], 15);
    const ofScene = (s: Scene) => (s.id === 'a' ? overviewOnly(toneLevels(10_000, 0, 0)) : overviewOnly(toneLevels(5000, 1000, 2000)));
    const heights = columnHeights({ map, scenes: [ten, second], contentWidth: 1500, scrollLeft: 0, columns: 1500, levelsOf: ofScene });
    // The second scene starts at 10 s: its tone at 1-2 s stands at 11-12 s.
    expect(loudColumns(heights)).toEqual(Array.from({ length: 100 }, (_, i) => 1100 + i));
  });

  it('a column wider than a step shows the loudest step under it', () => {
    const map = createTimeMap([], 10);
    const click = overviewOnly(toneLevels(10_000, 5000, 5020)); // one 20 ms step
    const heights = columnHeights({ map, scenes: [ten], contentWidth: 100, scrollLeft: 0, columns: 100, levelsOf: () => click });
    expect(loudColumns(heights)).toEqual([50]);
  });
});

describe('fine levels when zoomed in', () => {
  it('uses the 1 ms tile once there, and asks for it once while it is not', () => {
    const tile = Float32Array.from({ length: TILE_MS }, (_, i) => (i >= 3500 && i < 3510 ? 0.9 : 0.05));
    const levels: SessionLevels = { overview: toneLevels(10_000, 3500, 3520), tiles: new Map() };
    const missing = vi.fn();
    // Stretches of 2 ms: finer than the overview's 20 ms steps.
    expect(levelOf(levels, 3510, 3512, missing)).toBeCloseTo(0.9); // the overview's step, for now
    expect(missing).toHaveBeenCalledWith(0);
    (levels.tiles as Map<number, Float32Array>).set(0, tile);
    expect(levelOf(levels, 3500, 3502)).toBeCloseTo(0.9);
    expect(levelOf(levels, 3510, 3512)).toBeCloseTo(0.05); // the tone ended 10 ms in: the overview could not tell
  });

  it('fetches the overview and each tile of a session once', async () => {
    const fetch = vi.fn(async (_dir: string, count: number, start: number, end: number) => {
      expect([count, end - start]).toEqual(count === 500 ? [500, 10_000] : [TILE_MS, TILE_MS]);
      return new Array(count).fill(0.5);
    });
    const store = new WaveformLevels(fetch);
    const changed = vi.fn();
    store.subscribe(changed);
    const s = scene('a', 10_000);
    store.levelsOf(s);
    store.levelsOf({ ...s });
    store.requestTile(s, 0);
    store.requestTile(s, 0);
    await vi.waitFor(() => expect(changed).toHaveBeenCalledTimes(2), { timeout: 15_000 });
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(store.levelsOf(s)?.overview).toHaveLength(500);
    expect(store.levelsOf(s)?.tiles.get(0)).toHaveLength(TILE_MS);
    // A session without a sound file is never asked.
    expect(store.levelsOf({ ...s, audioSrc: '' })).toBeNull();
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});

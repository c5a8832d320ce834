import { describe, expect, it } from 'vitest';
import type { Keyframe } from '../project/model/types';
import {
  addZoomKeyframe,
  easeBand,
  movedKeyframe,
  replaceKeyframe,
  resizedFromLeft,
  resizedFromRight,
  roundZoom,
  shownKeyframes,
} from './keyframes';
import { createTimeMap } from './timeMapping';

const kf = (timeMs: number, durationMs?: number, zoomScale = 1.85, id = 1): Keyframe => ({
  id,
  timeMs,
  durationMs,
  zoomScale,
  focalXRatio: 0.3,
});

describe('moving a keyframe', () => {
  it.each([
    ['sideways only rounds the zoom', kf(1000, 6000), 500, 0, 1500, 1.9],
    ['100 px up', kf(1000, 6000), 0, 100, 1000, 3.4],
    ['300 px up stops at 5', kf(1000, 6000), 0, 300, 1000, 5],
    ['far down stops at 1', kf(1000, 6000), 0, -200, 1000, 1],
    ['cannot start before 0', kf(1000, 6000), -5000, 0, 0, 1.9],
    ['stops its length before the end', kf(1000, 6000), 60000, 0, 14000, 1.9],
    ['one starting too late jumps back at once', kf(18000, 6000), 0, 0, 14000, 1.9],
    ['without a length it keeps 2.5 s before the end', kf(1000), 60000, 0, 17500, 1.9],
    ['longer than the recording starts at 0', kf(0, 30000), 500, 0, 0, 1.9],
  ])('%s', (_name, start, dMs, upPx, timeMs, zoom) => {
    const moved = movedKeyframe(start as Keyframe, dMs as number, upPx as number, 20000);
    expect(moved.timeMs).toBe(timeMs);
    expect(moved.zoomScale).toBe(zoom);
    expect(moved.focalXRatio).toBe(0.3);
  });

  it('falls back to the older zoom key', () => {
    expect(movedKeyframe({ id: 1, timeMs: 0, zoom: 2.5 }, 0, 0, 20000).zoomScale).toBe(2.5);
  });

  it.each([
    [1.85, 1.9],
    [3.35, 3.4],
    [1.04, 1],
    [2.25, 2.3],
  ])('zoom %f rounds to %f', (z, r) => {
    expect(roundZoom(z)).toBe(r);
  });

  it('replacing keeps the list order', () => {
    const list = [kf(5000, 6000, 1.85, 1), kf(1000, 6000, 1.85, 2)];
    const out = replaceKeyframe(list, { ...list[0], timeMs: 0 });
    expect(out.map((k) => [k.id, k.timeMs])).toEqual([
      [1, 0],
      [2, 1000],
    ]);
  });
});

describe('resizing a keyframe', () => {
  it.each([
    ['left handle right stops at 500 ms', 'left', kf(1000, 600), 400, 1100, 500],
    ['left handle left stops at 0, end unchanged', 'left', kf(200, 1000), -1000, 0, 1200],
    ['a short one near 0: the start wins over the length', 'left', kf(100, 300), 0, 0, 400],
    ['right handle shorter stops at 500', 'right', kf(1000, 2000), -5000, 1000, 500],
    ['right handle past the end stops there', 'right', kf(1000, 2000), 60000, 1000, 19000],
    ['right handle without a length starts from 2.5 s', 'right', kf(1000), 500, 1000, 3000],
  ])('%s', (_name, side, start, dMs, timeMs, durationMs) => {
    const out =
      side === 'left'
        ? resizedFromLeft(start as Keyframe, dMs as number)
        : resizedFromRight(start as Keyframe, dMs as number, 20000);
    expect([out.timeMs, out.durationMs]).toEqual([timeMs, durationMs]);
  });
});

describe('Smart Zoom', () => {
  it.each([
    ['three seconds before the position', 10000, 7000],
    ['not before 0', 1000, 0],
  ])('adds a keyframe %s', (_name, position, timeMs) => {
    const list = [kf(20000, 6000, 2, 7), kf(0, 1000, 2, 8)];
    const { keyframes, added } = addZoomKeyframe(list, position, 42);
    expect(added).toEqual({
      id: 42,
      timeMs,
      durationMs: 6000,
      zoomScale: 1.85,
      focalXRatio: 0.5,
      focalYRatio: 0.5,
      label: 'Zoom 3',
    });
    expect(keyframes.map((k) => k.timeMs)).toEqual([0, timeMs, 20000]);
  });
});

describe('ease bands', () => {
  it.each([
    [800, { ms: 200, widthRatio: 0.25 }],
    [600, null],
    [10000, { ms: 1500, widthRatio: 0.15 }],
    [2500, { ms: 625, widthRatio: 0.25 }],
  ])('a %i ms block', (length, band) => {
    expect(easeBand(length)).toEqual(band);
  });
});

describe('blocks made for the shown range', () => {
  // 100 s over 10,000 px: 100 px per second; a cut of 10-20 s moves later keyframes 1,000 px left.
  const map = createTimeMap([{ id: 'c', startMs: 10_000, endMs: 20_000, cutType: 'manual' }], 100);
  const width = 9_000;
  const keyframes = [kf(1000, 2000, 2, 1), kf(30_000, 2000, 2, 2), kf(60_000, undefined, 2, 3), kf(88_000, 4000, 2, 4)];
  it.each([
    ['the view at the start', 0, 1_000, null, [1]],
    ['a block reaching into the range from the left', 2_000, 3_000, null, [2]],
    ['a block just left of the range, within its handles', 2_240, 3_000, null, [2]],
    ['a range between blocks', 5_500, 6_500, null, []],
    ['the selected block, far from the range', 5_500, 6_500, 4, [4]],
    ['a block without a length, drawn 2.5 s long', 5_200, 5_400, null, [3]],
    ['the whole content', -9_000, 18_000, null, [1, 2, 3, 4]],
  ])('%s', (_, fromPx, toPx, selected, ids) => {
    expect(shownKeyframes(keyframes, map, width, fromPx, toPx, selected).map((k) => k.id)).toEqual(ids);
  });
});

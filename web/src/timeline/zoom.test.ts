import { describe, expect, it } from 'vitest';
import {
  followScrollLeft,
  navigatorDragScrollLeft,
  navigatorJumpScrollLeft,
  navigatorView,
  zoomCentreScrollLeft,
  zoomIn,
  zoomOut,
} from './zoom';

const walk = (start: number, step: (z: number) => number, times: number) => {
  const seen: number[] = [];
  let z = start;
  for (let i = 0; i < times; i++) seen.push((z = step(z)));
  return seen;
};

describe('timeline zoom', () => {
  it.each([
    ['in from 1', 1, zoomIn, 6, [1.5, 2, 2.5, 3, 4, 5]],
    ['in from 0.25', 0.25, zoomIn, 3, [0.5, 0.75, 1]],
    ['in up to the limit', 18, zoomIn, 3, [19, 20, 20]],
    ['out from 4', 4, zoomOut, 3, [3, 2.5, 2]],
    ['out from 1', 1, zoomOut, 4, [0.75, 0.5, 0.25, 0.25]],
    ['out from a level between steps', 1.2, zoomOut, 2, [0.7, 0.45]],
  ])('%s', (_name, start, step, times, levels) => {
    expect(walk(start as number, step as (z: number) => number, times as number)).toEqual(levels);
  });

  it.each([
    // edited position 10 s at zoom 2: 1000 px, minus half a 600 px view
    [10000, 2, 600, 700],
    [1000, 1, 600, 0],
  ])('centres edited %i ms at zoom %f in a %i px view', (edited, zoom, view, left) => {
    expect(zoomCentreScrollLeft(edited, zoom, view)).toBe(left);
  });

  it.each([
    [5000, 10000, 2000, 400, 800],
    [12000, 10000, 2000, 400, 1800], // clamped to the end
    [100, 10000, 2000, 400, 0],
  ])('following edited %i of %i in %i px content', (d, edited, scrollWidth, view, left) => {
    expect(followScrollLeft(d, edited, scrollWidth, view)).toBe(left);
  });
});

describe('navigator', () => {
  it.each([
    ['everything visible', 0, 1000, 1000, { leftRatio: 0, widthRatio: 1 }],
    ['scrolled to the middle', 1500, 4000, 1000, { leftRatio: 0.375, widthRatio: 0.25 }],
    ['a tiny view keeps 4 percent', 0, 100000, 1000, { leftRatio: 0, widthRatio: 0.04 }],
    ['left clamped so the thumb fits', 99500, 100000, 1000, { leftRatio: 0.96, widthRatio: 0.04 }],
  ])('%s', (_name, left, scrollWidth, view, expected) => {
    const got = navigatorView(left as number, scrollWidth as number, view as number);
    expect(got.leftRatio).toBeCloseTo((expected as { leftRatio: number }).leftRatio, 10);
    expect(got.widthRatio).toBeCloseTo((expected as { widthRatio: number }).widthRatio, 10);
  });

  it.each([
    [0, 50, 500, 4000, 1000, 400],
    [2900, 100, 500, 4000, 1000, 3000],
    [100, -200, 500, 4000, 1000, 0],
  ])('thumb drag from %i by %i px', (start, dx, bar, scrollWidth, view, left) => {
    expect(navigatorDragScrollLeft(start, dx, bar, scrollWidth, view)).toBe(left);
  });

  it.each([
    [250, 500, 4000, 1000, 1500],
    [10, 500, 4000, 1000, 0],
    [600, 500, 4000, 1000, 3500],
  ])('click at %i px of a %i px bar', (x, bar, scrollWidth, view, left) => {
    expect(navigatorJumpScrollLeft(x, bar, scrollWidth, view)).toBe(left);
  });
});

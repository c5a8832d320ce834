import { describe, expect, it } from 'vitest';

import { fitCanvas } from './canvasSize';

describe('fitCanvas', () => {
  it.each([
    ['a wide room: the height limits', 1200, 400, 1, { cssWidth: 400 * (16 / 9), cssHeight: 400, width: 711, height: 400 }],
    ['a tall room: the width limits', 960, 2000, 1, { cssWidth: 960, cssHeight: 540, width: 960, height: 540 }],
    ['a room of unknown height: the width limits', 614, 0, 1, { cssWidth: 614, cssHeight: 345.375, width: 614, height: 345 }],
    ['a display of two device pixels per CSS px', 960, 540, 2, { cssWidth: 960, cssHeight: 540, width: 1920, height: 1080 }],
    ['a fractional ratio', 614, 346, 1.25, { cssWidth: 614, cssHeight: 345.375, width: 768, height: 432 }],
    ['an unreadable ratio counts as 1', 320, 180, Number.NaN, { cssWidth: 320, cssHeight: 180, width: 320, height: 180 }],
  ])('%s', (_name, w, h, ratio, size) => {
    const got = fitCanvas(w, h, ratio)!;
    expect(got.cssWidth).toBeCloseTo(size.cssWidth, 6);
    expect(got.cssHeight).toBeCloseTo(size.cssHeight, 6);
    expect([got.width, got.height]).toEqual([size.width, size.height]);
  });

  it('has no size without room', () => {
    expect(fitCanvas(0, 500, 1)).toBeNull();
    expect(fitCanvas(-5, 500, 1)).toBeNull();
  });

  it('never makes an empty backing store', () => {
    expect(fitCanvas(0.2, 0.1, 1)).toMatchObject({ width: 1, height: 1 });
  });
});

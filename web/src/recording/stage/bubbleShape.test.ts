import { describe, expect, it } from 'vitest';

import { bubbleRadius, ringColor, ringWidth } from './bubbleShape';

describe('camera bubble outline', () => {
  it.each<[string | undefined, string]>([
    ['circle', '50%'],
    ['squircle', '28%'],
    ['rounded', '16px'],
    [undefined, '16px'],
  ])('%s has a radius of %s', (shape, radius) => {
    expect(bubbleRadius(shape)).toBe(radius);
  });

  it.each<[number | undefined, number]>([
    [undefined, 4],
    [0, 4],
    [6, 6],
  ])('a ring width of %s draws %d px', (width, px) => {
    expect(ringWidth(width)).toBe(px);
  });

  it.each<[string | undefined, string]>([
    ['', '#ffffff'],
    [undefined, '#ffffff'],
    ['#ff4757', '#ff4757'],
  ])('a ring colour of %j draws %s', (color, drawn) => {
    expect(ringColor(color)).toBe(drawn);
  });
});

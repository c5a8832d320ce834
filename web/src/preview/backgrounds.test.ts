import { describe, expect, it } from 'vitest';

import { backgroundLayers, coverRect, FALLBACK_BACKGROUND, PRESET_BACKGROUND_IDS } from './backgrounds';
import { clickEffectShape, cursorLook } from './drawCursor';
import { videoSourceRows } from './drawCard';
import { wallpaperImages, wallpaperSwatches } from './wallpapers';

describe('background presets', () => {
  it.each(['gradient', '', 'Mesh', undefined, 'custom'])('%j takes the fallback look', (bgType) => {
    expect(backgroundLayers({ bgType })).toBe(FALLBACK_BACKGROUND);
  });

  it('knows 32 drawn presets and 8 wallpapers', () => {
    expect(PRESET_BACKGROUND_IDS).toHaveLength(32);
    expect(Object.keys(wallpaperImages)).toHaveLength(8);
    // Each has its small picture for the inspector's swatch.
    expect(Object.keys(wallpaperSwatches)).toEqual(Object.keys(wallpaperImages));
    for (const id of Object.keys(wallpaperImages)) expect(wallpaperSwatches[id]).not.toBe(wallpaperImages[id]);
  });

  it.each([
    { input: { bgType: 'solid', solidColor: '' }, first: { kind: 'fill', color: '#0f172a' } },
    { input: { bgType: 'solid', solidColor: '#123456' }, first: { kind: 'fill', color: '#123456' } },
    {
      input: { bgType: 'custom', customGradientColors: ['#8b5cf6', '#06b6d4'] },
      first: { kind: 'linear', x0: 0, y0: 0, x1: 1, y1: 1, stops: [[0, '#8b5cf6'], [1, '#06b6d4']] },
    },
    { input: { bgType: 'sunset' }, first: { kind: 'linear', stops: [[0, '#ff7e5f'], [0.5, '#feb47b'], [1, '#764ba2']] } },
    { input: { bgType: 'silk_amber' }, first: { kind: 'wallpaper', url: wallpaperImages.silk_amber } },
  ])('$input.bgType paints its recipe', ({ input, first }) => {
    expect(backgroundLayers(input)[0]).toMatchObject(first);
  });

  it('covers the canvas with a 1376 x 768 wallpaper at 1935 x 1080, 7.5 px beyond each side', () => {
    const r = coverRect(1376, 768, 1920, 1080);
    expect(r.width).toBeCloseTo(1935, 6);
    expect(r.height).toBeCloseTo(1080, 6);
    expect(r.x).toBeCloseTo(-7.5, 6);
    expect(r.y).toBeCloseTo(0, 6);
  });
});

describe('cursor and click effect looks', () => {
  it.each([
    ['', 'polygon'],
    [undefined, 'polygon'],
    ['glow', 'circle'],
    ['none', null],
    ['sparkle', null],
  ])('style %j draws %s', (style, shape) => {
    const look = cursorLook(style);
    expect(look ? (look.points ? 'polygon' : 'circle') : null).toBe(shape);
  });

  it('takes an arrow style its shape from the arrow it is like', () => {
    expect(cursorLook('amber')).toMatchObject({ points: cursorLook('mac')!.points, fill: '#f59e0b', stroke: '#ffffff' });
  });

  it.each([
    { p: 0, radius: 8, alpha: 1 },
    { p: 1, radius: 62, alpha: 0.05 },
  ])('click effect at progress $p has radius $radius and opacity $alpha', ({ p, radius, alpha }) => {
    const shape = clickEffectShape(p, 54);
    expect(shape.radius).toBeCloseTo(radius, 9);
    expect(shape.alpha).toBeCloseTo(alpha, 9);
  });

  it.each([
    { look: {}, rows: 1080 },
    { look: { hideTaskbar: true, taskbarHeight: 48 }, rows: 1032 },
    { look: { hideTaskbar: true, taskbarHeight: 0 }, rows: 1032 },
    { look: { hideTaskbar: true, taskbarHeight: 5000 }, rows: 1 },
  ])('uses $rows rows of a 1080-row video with $look', ({ look, rows }) => {
    expect(videoSourceRows(1080, look)).toBe(rows);
  });
});

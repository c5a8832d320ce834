import { describe, expect, it } from 'vitest';

import { FALLBACK_BACKGROUND, backgroundLayers } from '../../preview/backgrounds';
import { BACKGROUND_CATEGORIES, BACKGROUND_PRESETS, categoryShowing, presetsForCategory, swatchBackground } from './backgroundPresets';
import { cursorReadout, lastPathPart, visiblePanels } from './inspectorModel';

describe('lastPathPart', () => {
  it.each([
    ['/home/u/Videos/Clips', 'Clips'],
    ['/home/u/Videos/Clips/', 'Clips'],
    ['D:\\Media\\Tavlet', 'Tavlet'],
    ['Clips', 'Clips'],
    ['/', '/'],
  ])('%j shows %j', (path, part) => {
    expect(lastPathPart(path)).toBe(part);
  });
});

describe('cursorReadout', () => {
  it.each([
    ['mac', 'Black Arrow'],
    ['amber', 'Amber Gold'],
    ['laser', 'Laser Red'],
    ['emerald', 'Emerald Green'],
    ['none', 'Hidden'],
    ['windows', 'Windows'],
    ['glow', 'Glow'],
    ['minimal', 'Minimal'],
  ])('%s reads %s', (style, text) => {
    expect(cursorReadout(style)).toBe(text);
  });
});

describe('visiblePanels', () => {
  it.each([
    ['record', false, false, ['settings', 'shortcuts']],
    ['record', true, false, ['settings', 'live', 'shortcuts']],
    ['record', false, true, ['settings', 'shortcuts', 'webcam']],
    ['edit', false, false, ['settings', 'canvas', 'cursor', 'webcam', 'audio']],
    ['edit', true, true, ['settings', 'live', 'canvas', 'cursor', 'webcam', 'audio']],
  ] as const)('mode %s, recording %s, webcam %s: %j', (mode, recording, webcam, panels) => {
    expect(visiblePanels(mode, recording, webcam)).toEqual(panels);
  });
});

describe('background picker', () => {
  const offered = Object.values(BACKGROUND_PRESETS).flatMap((list) => list.map((preset) => preset.id));

  it('offers 31 ids in five categories', () => {
    expect(BACKGROUND_CATEGORIES.map((c) => c.label)).toEqual(['Modern', 'Mesh', 'Graceful', 'Dark', 'Vibrant']);
    expect(new Set(offered).size).toBe(31);
  });

  it('lists the Modern presets for an unknown category', () => {
    expect(presetsForCategory('nonsense')).toBe(BACKGROUND_PRESETS.apple);
  });

  it.each([
    ['aurora', 'graceful', 'mesh'],
    ['sequoia', 'nonsense', 'nonsense'],
    ['solid', 'custom', 'custom'],
    ['solid', 'graceful', 'dark'],
    ['no_such_look', 'graceful', 'graceful'],
  ])('%s seen from the %s tab is shown on the %s tab', (bgType, current, shown) => {
    expect(categoryShowing(bgType, current)).toBe(shown);
  });

  it.each(offered.filter((id) => id !== 'gradient'))('the preview paints %s with its own look', (id) => {
    const layers = backgroundLayers({ bgType: id, solidColor: '#123456', customGradientColors: ['#000000', '#ffffff'] });
    expect(layers).not.toBe(FALLBACK_BACKGROUND);
  });

  it('shows the user colours on the solid and custom swatches', () => {
    const colors = { solidColor: '#123456', customGradStart: '#8b5cf6', customGradEnd: '#06b6d4' };
    const solid = BACKGROUND_PRESETS.dark.find((p) => p.id === 'solid')!;
    const custom = BACKGROUND_PRESETS.custom.find((p) => p.id === 'custom')!;
    expect(swatchBackground(solid, colors)).toBe('#123456');
    expect(swatchBackground(custom, colors)).toBe('linear-gradient(135deg, #8b5cf6, #06b6d4)');
  });
});

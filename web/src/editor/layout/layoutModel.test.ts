import { describe, expect, it } from 'vitest';

import { shortcutAction } from './editorShortcuts';
import { clampSplitRatio, dragSplitRatio, readStoredSplitRatio } from '../../project/state/splitRatio';

function storageWith(value: string | null) {
  return { getItem: () => value };
}

describe('split ratio', () => {
  it.each([
    [null, 58],
    ['', 58],
    ['abc', 58],
    ['30', 30],
    ['95', 80],
    ['5', 20],
    ['42.5', 42.5],
  ])('stored %j reads %d', (stored, ratio) => {
    expect(readStoredSplitRatio(storageWith(stored))).toBe(ratio);
  });

  it('reads the default when web storage throws', () => {
    expect(readStoredSplitRatio({ getItem: () => { throw new Error('denied'); } })).toBe(58);
  });

  it.each([
    // start ratio, start y, current y, column height, ratio
    [58, 300, 300, 500, 58],
    [58, 300, 350, 500, 68],
    [58, 300, 250, 500, 48],
    [58, 300, -1000, 500, 20],
    [58, 300, 5000, 500, 80],
    [58, 300, 400, 0, 58],
  ])('drag from %d%% at y %d to y %d in %d px gives %d', (start, y0, y1, height, ratio) => {
    expect(dragSplitRatio(start, y0, y1, height)).toBeCloseTo(ratio);
  });

  it.each([
    [10, 20],
    [90, 80],
    [50, 50],
    [Number.NaN, 58],
  ])('clamps %d to %d', (value, clamped) => {
    expect(clampSplitRatio(value)).toBe(clamped);
  });
});

describe('shortcutAction', () => {
  const keys = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }> = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    ...mods,
  });
  it.each([
    [keys('s', { ctrlKey: true }), 'save'],
    [keys('S', { ctrlKey: true }), 'save'],
    [keys('S', { ctrlKey: true, shiftKey: true }), 'saveAs'],
    [keys('s', { metaKey: true, shiftKey: true }), 'saveAs'],
    [keys('o', { ctrlKey: true }), 'open'],
    [keys('N', { metaKey: true }), 'newProject'],
    [keys('p', { ctrlKey: true }), 'toggleLibrary'],
    [keys('s'), null],
    [keys('x', { ctrlKey: true }), null],
    [keys('Escape', { ctrlKey: true }), null],
  ])('%j gives %j', (event, action) => {
    expect(shortcutAction(event)).toBe(action);
  });
});

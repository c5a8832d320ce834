import { describe, expect, it } from 'vitest';
import type { Cut } from '../project/model/types';
import { confirmCut, dragSelectionEnd, dragSelectionStart, mergeCuts, openCutSelection, restoreCut } from './cuts';
import { createTimeMap } from './timeMapping';

const cut = (id: string, startMs: number, endMs: number, cutType = 'manual'): Cut => ({ id, startMs, endMs, cutType });

describe('mergeCuts', () => {
  it.each<[string, (Cut | null)[], Cut[]]>([
    [
      'an overlap keeps the earliest id and type',
      [cut('a', 1000, 2000), cut('b', 1500, 3000, 'dead_silence')],
      [cut('a', 1000, 3000)],
    ],
    ['touching cuts merge', [cut('a', 1000, 2000), cut('b', 2000, 2500)], [cut('a', 1000, 2500)]],
    [
      'a mouse_silence member promotes the merged cut',
      [cut('a', 1000, 2000), cut('b', 1800, 2200, 'mouse_silence')],
      [cut('a', 1000, 2200, 'mouse_silence')],
    ],
    [
      'a contained cut leaves the end alone',
      [cut('a', 1000, 5000), cut('b', 2000, 3000)],
      [cut('a', 1000, 5000)],
    ],
    [
      'sorted by start, disjoint cuts kept',
      [cut('b', 4000, 5000), cut('a', 1000, 2000)],
      [cut('a', 1000, 2000), cut('b', 4000, 5000)],
    ],
    [
      'equal starts keep their list order',
      [cut('x', 1000, 1500, 'dead_silence'), cut('y', 1000, 3000)],
      [cut('x', 1000, 3000, 'dead_silence')],
    ],
    [
      'empty, inverted and missing cuts are dropped',
      [cut('a', 3000, 3000), null, cut('b', 5000, 4000), cut('c', 1000, 2000)],
      [cut('c', 1000, 2000)],
    ],
    ['a lone empty cut comes back unchanged', [cut('a', 3000, 3000)], [cut('a', 3000, 3000)]],
    ['an empty list', [], []],
  ])('%s', (_name, input, expected) => {
    expect(mergeCuts(input)).toEqual(expected);
  });

  it('a missing list gives an empty list', () => {
    expect(mergeCuts(undefined)).toEqual([]);
  });

  it('leaves the input list and its cuts untouched', () => {
    const input = [cut('b', 1500, 3000), cut('a', 1000, 2000)];
    const snapshot = structuredClone(input);
    mergeCuts(input);
    expect(input).toEqual(snapshot);
  });
});

describe('cut selection', () => {
  it.each([
    ['in the middle', 4000, 10000, { startMs: 4000, endMs: 6000 }],
    ['500 ms before the end', 9500, 10000, { startMs: 9500, endMs: 10000 }],
    ['at the very end', 10000, 10000, { startMs: 10000, endMs: 10000 }],
  ])('opens %s', (_name, position, total, selection) => {
    expect(openCutSelection(position as number, total as number)).toEqual(selection);
  });

  const map = createTimeMap([cut('c', 2000, 3000)], 10); // edited 9000
  it.each([
    ['left handle onto a cut lands after it', 'start', 4000, 6000, -1000, 3000],
    ['left handle moved left', 'start', 4000, 6000, -2500, 500],
    ['left handle past the right edge stops 100 ms before it', 'start', 4000, 6000, 5000, 5900],
    ['left handle before the start stops at 0', 'start', 4000, 6000, -9000, 0],
    ['right handle moved right', 'end', 4000, 6000, 1000, 7000],
    ['right handle past the left edge stops 100 ms after it', 'end', 4000, 6000, -5000, 4100],
    ['right handle past the end stops at the end', 'end', 4000, 6000, 9000, 10000],
  ])('%s', (_name, handle, startMs, endMs, dMs, expected) => {
    const selection = { startMs: startMs as number, endMs: endMs as number };
    const got =
      handle === 'start'
        ? dragSelectionStart(selection, map.toEdited(selection.startMs), dMs as number, map)
        : dragSelectionEnd(selection, map.toEdited(selection.endMs), dMs as number, map);
    expect(got).toBe(expected);
  });

  it('confirming adds a manual cut and merges it', () => {
    const cuts = [cut('a', 1000, 2000)];
    expect(confirmCut(cuts, { startMs: 3000, endMs: 1500 }, 'n')).toEqual([cut('a', 1000, 3000)]);
    expect(confirmCut([], { startMs: 4000, endMs: 6000 }, 'n')).toEqual([cut('n', 4000, 6000)]);
  });

  it('an empty selection confirms nothing', () => {
    expect(confirmCut([], { startMs: 10000, endMs: 10000 })).toBeNull();
  });

  it('new cuts get a base-36 id', () => {
    expect(confirmCut([], { startMs: 0, endMs: 10 })?.[0].id).toMatch(/^[0-9a-z]+$/);
  });

  it('restoring removes every cut of that id', () => {
    expect(restoreCut([cut('a', 0, 1), cut('b', 2, 3), cut('a', 4, 5)], 'a')).toEqual([cut('b', 2, 3)]);
  });
});

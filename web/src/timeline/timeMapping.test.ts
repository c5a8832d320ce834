import { describe, expect, it, vi } from 'vitest';
import type { Cut, Scene } from '../project/model/types';
import {
  contentWidthPxOf,
  createTimeMap,
  editedDurationMsOf,
  editedToSourceTime,
  pxPerMsOf,
  sceneSpans,
  sourceToEditedTime,
  timeAtContentX,
  totalRecordingMsOf,
} from './timeMapping';

const cut = (startMs: number, endMs: number, id = `c${startMs}`): Cut => ({ id, startMs, endMs, cutType: 'manual' });
// Listed out of order on purpose: the mapping walks a sorted copy.
const CUTS = [cut(5000, 7000), cut(2000, 3000)];

describe('recording and edited time', () => {
  it.each([
    [0, 0],
    [1999, 1999],
    [2000, 2000],
    [2500, 2000], // inside a cut: collapses onto its start
    [3000, 2000],
    [4000, 3000],
    [6000, 4000],
    [8000, 5000],
    [10000, 7000],
  ])('recording %i maps to edited %i', (t, e) => {
    expect(sourceToEditedTime(t, CUTS)).toBe(e);
  });

  it.each([
    [0, 0],
    [1999, 1999],
    [2000, 3000], // on a collapsed cut: the time after it
    [4000, 7000],
    [5000, 8000],
    [7000, 10000],
    [9000, 10000], // clamped to the recording
  ])('edited %i maps to recording %i', (e, t) => {
    expect(editedToSourceTime(e, CUTS, 10000)).toBe(t);
  });

  it('does not reorder the given list', () => {
    const cuts = [...CUTS];
    sourceToEditedTime(6000, cuts);
    expect(cuts).toEqual(CUTS);
  });
});

describe('lengths', () => {
  it.each([
    ['no duration', 0, [], 1000, 1000],
    ['two cuts', 10, CUTS, 10000, 7000],
    ['cuts longer than the recording', 2, [cut(0, 5000)], 2000, 10],
    ['a non-number duration', Number.NaN, [], 1000, 1000],
  ])('%s', (_name, durationSecs, cuts, total, edited) => {
    expect(totalRecordingMsOf(durationSecs as number)).toBe(total);
    expect(editedDurationMsOf(total as number, cuts as Cut[])).toBe(edited);
  });

  it.each([
    // 10 s in a 1000 px view: stretched to the view, 100 px per second
    [1000, 10000, 1, 500, 0.1],
    // 60 s in a 1200 px view: 3000 px of content, 50 px per second
    [1200, 60000, 1, 3000, 0.05],
    [1200, 60000, 2, 6000, 0.1],
  ])('view %i px, %i ms at zoom %f', (view, edited, zoom, content, pxPerMs) => {
    expect(contentWidthPxOf(edited, zoom)).toBe(content);
    expect(pxPerMsOf(view, edited, zoom)).toBeCloseTo(pxPerMs, 10);
  });
});

describe('time under the pointer', () => {
  const map = createTimeMap(CUTS, 10); // edited 7000 ms
  it.each([
    ['the left edge', 0, 0],
    ['within 4 px of the left edge', 3.9, 0],
    ['just past the snap zone', 5, 50],
    ['past both cuts', 500, 8000],
    ['exactly on a cut marker', (2000 / 7000) * 700, 3000],
    ['within 4 px of the right edge', 697, 10000],
    ['past the right edge', 900, 10000],
    ['before the left edge', -20, 0],
  ])('%s', (_name, x, t) => {
    expect(timeAtContentX(x as number, 700, map)).toBe(t);
  });
});

describe('placement', () => {
  it('a stretch containing a cut is drawn shorter by its length', () => {
    const scenes = [{ durationMs: 10000 }, { durationMs: 10000 }] as Scene[];
    const map = createTimeMap([cut(3000, 5000)], 20); // edited 18 s
    const places = sceneSpans(scenes).map((s) => [map.placeOf(s.startMs) * 18, map.placeOf(s.endMs) * 18]);
    expect(places).toEqual([
      [0, 8],
      [8, 18],
    ]);
  });
});

describe('the mapping of a cut list', () => {
  // A small generator, so the lists are the same on every run.
  function lists(seed: number, count: number, overlapping: boolean): Cut[] {
    let state = seed;
    const next = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
    const cuts: Cut[] = [];
    let at = 0;
    for (let i = 0; i < count; i++) {
      const start = overlapping ? Math.floor(next() * 600_000) : at + Math.floor(next() * 3000);
      const end = start + 1 + Math.floor(next() * 2000);
      at = end;
      cuts.push(cut(start, end, `c${i}`));
    }
    return cuts.reverse(); // not in order: the map sorts once
  }

  it.each([
    ['300 merged cuts', lists(7, 300, false)],
    ['cuts that overlap', lists(11, 40, true)],
    ['touching cuts', [cut(1000, 2000), cut(2000, 2500), cut(0, 1000)]],
    ['no cuts', []],
  ])('%s: the same times as the walk over the sorted list', (_name, cuts) => {
    const map = createTimeMap(cuts, 3600);
    for (let t = -500; t <= 3_600_500; t += 977) {
      expect(map.toEdited(t)).toBe(sourceToEditedTime(t, cuts));
      expect(map.toSource(t)).toBe(editedToSourceTime(t, cuts, map.totalRecordingMs));
    }
    for (const c of cuts) {
      for (const t of [c.startMs - 1, c.startMs, c.endMs - 1, c.endMs]) {
        expect(map.toEdited(t)).toBe(sourceToEditedTime(t, cuts));
        const e = sourceToEditedTime(t, cuts);
        expect(map.toSource(e)).toBe(editedToSourceTime(e, cuts, map.totalRecordingMs));
      }
    }
  });

  it('sorts the list once, not on every mapping', () => {
    const cuts = lists(3, 300, false);
    const sort = vi.spyOn(Array.prototype, 'sort');
    const map = createTimeMap(cuts, 3600);
    for (let x = 0; x < 2000; x++) map.toSource(map.toEdited(x * 1800));
    expect(sort).toHaveBeenCalledTimes(1);
    sort.mockRestore();
  });
});

import { describe, expect, it } from 'vitest';
import type { SmartTrimCut } from '../api/types';
import type { Cut, Scene } from '../project/model/types';
import { mergeSmartTrimCuts, planSmartTrim, smartTrimSummary } from './smartTrim';

const scene = (sessionDir: string, durationMs: number) => ({ id: `scene-${sessionDir}`, sessionDir, durationMs }) as Scene;
const cut = (id: string, startMs: number, endMs: number, cutType = 'manual'): Cut => ({ id, startMs, endMs, cutType });
const smart = (n: number, startMs: number, endMs: number, cutType = 'dead_silence'): SmartTrimCut => ({
  id: `smart_cut_${n}`,
  startMs,
  endMs,
  cutType,
});

describe('smart-trim request', () => {
  it.each([
    ['just under 6 s', 5999, 250, 80, 100],
    ['exactly 6 s', 6000, 480, 140, 180],
  ])('%s', (_name, total, minSilence, before, after) => {
    expect(planSmartTrim([scene('/s/a', total)], total)).toEqual({
      request: {
        dirPath: '/s/a',
        cutActiveMouseSilence: true,
        minSilenceDurationMs: minSilence,
        paddingBeforeMs: before,
        paddingAfterMs: after,
      },
      offsetMs: 0,
      sceneId: 'scene-/s/a',
    });
  });

  it('analyses the last scene, placed after the scenes before it', () => {
    const plan = planSmartTrim([scene('/s/a', 4000), scene('/s/b', 3000), scene('/s/c', 5000)], 12000);
    expect(plan?.request.dirPath).toBe('/s/c');
    expect(plan?.offsetMs).toBe(7000);
  });

  it.each([
    ['no scene', []],
    ['a last scene without a session folder', [scene('/s/a', 1000), scene('', 1000)]],
  ])('nothing to analyse with %s', (_name, scenes) => {
    expect(planSmartTrim(scenes as Scene[], 10000)).toBeNull();
  });
});

describe('merging a smart-trim result', () => {
  it.each<[string, Cut[], SmartTrimCut[], number, Cut[]]>([
    [
      'a second run replaces the first run\'s cuts and keeps manual ones',
      [cut('smart_cut_1', 1000, 2000, 'dead_silence'), cut('m', 5000, 6000), cut('smart_cut_2', 8000, 9000, 'dead_silence')],
      [smart(7, 3000, 4000)],
      0,
      [cut('smart_cut_7', 3000, 4000, 'dead_silence'), cut('m', 5000, 6000)],
    ],
    [
      'a returned cut folded into a manual one keeps the manual id',
      [cut('m', 1000, 3000)],
      [smart(1, 2500, 4000)],
      0,
      [cut('m', 1000, 4000)],
    ],
    [
      'a manual cut folded into a returned one takes the smart id',
      [cut('m', 1000, 3000)],
      [smart(1, 500, 1500)],
      0,
      [cut('smart_cut_1', 500, 3000, 'dead_silence')],
    ],
    ['every returned type is stored as dead_silence', [], [smart(1, 0, 500, 'mouse_silence')], 0, [cut('smart_cut_1', 0, 500, 'dead_silence')]],
    [
      'times are placed at the analysed scene\'s start',
      [cut('m', 500, 1000)],
      [smart(1, 1000, 2000)],
      7000,
      [cut('m', 500, 1000), cut('smart_cut_1', 8000, 9000, 'dead_silence')],
    ],
  ])('%s', (_name, current, returned, offset, expected) => {
    expect(mergeSmartTrimCuts(current, returned, offset)).toEqual(expected);
  });

  it('a manual cut folded into a smart cut is gone after the next run', () => {
    const first = mergeSmartTrimCuts([cut('m', 1000, 3000)], [smart(1, 500, 1500)], 0);
    expect(mergeSmartTrimCuts(first, [smart(2, 6000, 7000)], 0)).toEqual([cut('smart_cut_2', 6000, 7000, 'dead_silence')]);
  });

  it('the summary counts returned cuts and every second removed', () => {
    const merged = mergeSmartTrimCuts([cut('m', 20000, 22000)], [smart(1, 0, 1000), smart(2, 3000, 4000), smart(3, 6000, 7000)], 0);
    expect(smartTrimSummary(3, merged)).toBe('Silence Trim Complete! 3 silent gaps cut (~5.0s removed).');
  });
});

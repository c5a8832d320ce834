import { describe, expect, it } from 'vitest';

import { importedRangesOf, untrackedSpans, withImportedRange } from '../model/importedRanges';
import type { Cut, Keyframe, TrackingEvent } from '../model/types';
import { appendedKeyframes, editsAfterAppend, trimAfterAppend, type AppendJoin } from './appendEdits';

const join: AppendJoin = { oldEndMs: 24600, newEndMs: 30000, joinMs: 24550 };
const kf = (id: number, timeMs: number, zoomScale = 1.85): Keyframe => ({ id, timeMs, durationMs: 6000, zoomScale, focalXRatio: 0.5, focalYRatio: 0.5 });
const click = (t: number, x = 0.5, y = 0.5): TrackingEvent =>
  ({ timestamp_ms: t, event_type: { type: 'click', action: 'press', button: 'left', x_ratio: x, y_ratio: y } }) as TrackingEvent;
const cut: Cut = { id: 'c1', startMs: 3000, endMs: 8000, cutType: 'manual' };

describe('the trim range after an append', () => {
  it.each([
    ['an out point at the old end follows the end', { inTimeMs: 2000, outTimeMs: 24600 }, { inTimeMs: 2000, outTimeMs: 30000 }],
    ['one the preview set a little short of the probed end does too', { inTimeMs: 0, outTimeMs: 24210 }, { inTimeMs: 0, outTimeMs: 30000 }],
    ['one the user set earlier stays', { inTimeMs: 2000, outTimeMs: 20000 }, { inTimeMs: 2000, outTimeMs: 20000 }],
    ['the in point stays wherever it is', { inTimeMs: 23000, outTimeMs: 24600 }, { inTimeMs: 23000, outTimeMs: 30000 }],
    ['an out point past the new end is left to the length report', { inTimeMs: 0, outTimeMs: 60000 }, { inTimeMs: 0, outTimeMs: 60000 }],
  ])('%s', (_name, trim, expected) => {
    expect(trimAfterAppend(trim, join)).toEqual(expected);
  });
});

describe('the edits an append keeps and adds', () => {
  const manual = [kf(1, 0), kf(2, 5000, 2.5), kf(3, 21000)];
  it.each([
    ['an imported clip adds nothing', [], manual.map((k) => k.id)],
    ['a take adds its zooms after the project own', [kf(9, 26000)], [1, 2, 3, 9]],
    ['in time order', [kf(8, 24550), kf(9, 27000)], [1, 2, 3, 8, 9]],
  ])('%s', (_name, added, ids) => {
    const after = editsAfterAppend({ cuts: [cut], keyframes: manual, trimRange: { inTimeMs: 2000, outTimeMs: 24600 } }, join, added);
    expect(after.cuts).toEqual([cut]);
    expect(after.keyframes.map((k) => k.id)).toEqual(ids);
    // The user's zooms are the same objects: their scale, focus and length untouched.
    expect(after.keyframes.find((k) => k.id === 2)).toBe(manual[1]);
    expect(after.trimRange).toEqual({ inTimeMs: 2000, outTimeMs: 30000 });
  });
});

describe('the zooms of an appended take', () => {
  it.each([
    ['no clicks, no zooms (no fallback zooms)', [], []],
    ['the project own clicks bring none', [click(3000), click(20000, 0.8, 0.8)], []],
    ['a click of the take: lead of a second', [click(3000), click(27000)], [{ timeMs: 26000, durationMs: 5500 }]],
    ['a click just after the join: the lead-in stops at the join', [click(24850)], [{ timeMs: 24550, durationMs: 4800 }]],
    ['a click at the join itself', [click(24550)], [{ timeMs: 24550, durationMs: 4500 }]],
  ])('%s', (_name, events, expected) => {
    const made = appendedKeyframes(events, join.joinMs, { width: 1920, height: 1080 }, () => 0.5);
    expect(made.map((k) => ({ timeMs: k.timeMs, durationMs: k.durationMs }))).toEqual(expected);
  });
});

describe('imported ranges', () => {
  it.each([
    ['none', undefined, []],
    ['kept', [{ startMs: 10, endMs: 20 }], [{ startMs: 10, endMs: 20 }]],
    ['damaged entries dropped', [null, 5, { startMs: 'a', endMs: 3 }, { startMs: 9, endMs: 4 }, { startMs: -1, endMs: 4 }, { startMs: 1, endMs: Infinity }], []],
    ['not a list', { startMs: 1, endMs: 2 }, []],
  ])('as a document stores them: %s', (_name, stored, expected) => {
    expect(importedRangesOf({ importedRanges: stored })).toEqual(expected);
  });

  it('add up across imports and scenes on the project axis', () => {
    const first = { durationMs: 12000, importedRanges: withImportedRange({ importedRanges: [{ startMs: 2000, endMs: 4000 }] }, 9000, 12000) };
    expect(first.importedRanges).toEqual([{ startMs: 2000, endMs: 4000 }, { startMs: 9000, endMs: 12000 }]);
    expect(withImportedRange(undefined, 5000, 5000)).toEqual([]);
    expect(untrackedSpans([first, { durationMs: 3000 }, { durationMs: 5000, importedRanges: [{ startMs: 0, endMs: 1000 }] }])).toEqual([
      { startMs: 2000, endMs: 4000 },
      { startMs: 9000, endMs: 12000 },
      { startMs: 15000, endMs: 16000 },
    ]);
  });
});

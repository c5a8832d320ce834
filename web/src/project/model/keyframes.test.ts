import { describe, expect, it } from 'vitest';

import { fallbackKeyframes, generateClickZoomKeyframes, keyframesAfterCanvasClick } from './keyframes';
import type { Keyframe, TrackingEvent } from './types';

const click = (t: number, x: number, y: number, extra: Record<string, unknown> = {}): TrackingEvent => ({
  timestamp_ms: t,
  event_type: { type: 'click', button: 'left', action: 'press', x_ratio: x, y_ratio: y, ...extra },
});
const key = (t: number): TrackingEvent => ({ timestamp_ms: t, event_type: { type: 'key_press', key: 'a', action: 'down' } });

const shape = (k: Keyframe) => [k.timeMs, k.durationMs, k.focalXRatio, k.focalYRatio];

describe('generateClickZoomKeyframes', () => {
  it.each<[string, TrackingEvent[], (number | undefined)[][]]>([
    ['one click zooms from a second before it until 4.5 s after it', [click(3000, 0.5, 0.5)], [[2000, 5500, 0.5, 0.5]]],
    ['a click in the first second starts at 0', [click(400, 0.5, 0.5)], [[0, 4900, 0.5, 0.5]]],
    ['two clicks 500 ms apart at one spot give one keyframe', [click(1000, 0.5, 0.5), click(1500, 0.5, 0.5)], [[0, 5500, 0.5, 0.5]]],
    [
      'a click 2.5 s later and 0.2 away re-zooms and shortens the first',
      [click(1000, 0.5, 0.5), click(1500, 0.5, 0.5), click(3500, 0.7, 0.5)],
      [[0, 2500, 0.5, 0.5], [2500, 5500, 0.7, 0.5]],
    ],
    [
      'a shortened keyframe keeps at least 1.5 s',
      [click(500, 0.2, 0.2), click(2500, 0.8, 0.8)],
      [[0, 1500, 0.2, 0.2], [1500, 5500, 0.8, 0.8]],
    ],
    ['a nearby click before the end is skipped', [click(1000, 0.5, 0.5), click(3500, 0.55, 0.5)], [[0, 5500, 0.5, 0.5]]],
    ['a click after the end zooms again; the earlier zoom ends where it starts', [click(1000, 0.5, 0.5), click(6000, 0.5, 0.5)], [[0, 5000, 0.5, 0.5], [5000, 5500, 0.5, 0.5]]],
    [
      'typing after a click holds the zoom until 1.4 s after the last key',
      [click(1000, 0.5, 0.5), key(2000), key(3000), key(4000), key(5000), key(6000)],
      [[0, 7400, 0.5, 0.5]],
    ],
    ['a pause in typing over 2.2 s ends the hold', [click(1000, 0.5, 0.5), key(2000), key(4300)], [[0, 4500, 0.5, 0.5]]],
    ['clicks at the screen edges are clamped', [click(1000, 0, 1)], [[0, 5500, 0.15, 0.85]]],
    ['releases and other events are ignored', [click(1000, 0.5, 0.5, { action: 'release' }), key(500)], []],
    [
      'a click without ratios uses its pixels, or the centre',
      [
        { timestamp_ms: 1000, event_type: { type: 'click', x: 480, y: 0 } },
        { timestamp_ms: 9000, event_type: { type: 'click' } },
      ],
      [[0, 5500, 0.25, 0.5], [8000, 5500, 0.5, 0.5]],
    ],
  ])('%s', (_name, events, expected) => {
    expect(generateClickZoomKeyframes(events).map(shape)).toEqual(expected);
  });

  it('makes keyframes with random integer ids, 1.85 zoom and no label', () => {
    const [k] = generateClickZoomKeyframes([click(1000, 0.5, 0.5)], undefined, () => 0.25);
    expect(k).toEqual({ id: 250000, timeMs: 0, durationMs: 5500, zoomScale: 1.85, focalXRatio: 0.5, focalYRatio: 0.5 });
  });
});

describe('fallbackKeyframes', () => {
  it('places three zooms at a quarter, 60 % and 85 % of a 60 s recording', () => {
    expect(fallbackKeyframes(60000).map((k) => [k.timeMs, k.durationMs, k.zoomScale, k.label])).toEqual([
      [12000, 6000, 1.85, undefined],
      [33000, 6000, 2, undefined],
      [48000, 6000, 1.75, undefined],
    ]);
  });

  it('never starts before 0', () => {
    expect(fallbackKeyframes(4000).map((k) => k.timeMs)).toEqual([0, 0, 400]);
  });
});

describe('keyframesAfterCanvasClick', () => {
  const existing: Keyframe[] = [
    { id: 1, timeMs: 1000, durationMs: 4000, zoomScale: 1.85, focalXRatio: 0.5, focalYRatio: 0.5 },
    { id: 2, timeMs: 9000, durationMs: 6000, zoomScale: 1.85, focalXRatio: 0.5, focalYRatio: 0.5 },
  ];

  it.each([
    ['a click inside a keyframe ends it at the playhead', 3000, [[1, 1000, 2000], [2, 9000, 6000]]],
    ['a click right at a keyframe start keeps a 10 ms zoom', 1000, [[1, 1000, 10], [2, 9000, 6000]]],
    ['a click outside adds a keyframe around it, in time order', 6500, [[1, 1000, 4000], [77, 3500, 6000], [2, 9000, 6000]]],
  ])('%s', (_name, timeMs, expected) => {
    const after = keyframesAfterCanvasClick(existing, timeMs, 0.5, 0.5, 77);
    expect(after.map((k) => [k.id, k.timeMs, k.durationMs])).toEqual(expected);
  });

  it('labels an added keyframe by count and clamps its focal point to 0.1..0.9', () => {
    const [k] = keyframesAfterCanvasClick([], 1000, 0.02, 0.97, 5);
    expect(k).toEqual({ id: 5, timeMs: 0, durationMs: 6000, zoomScale: 1.85, focalXRatio: 0.1, focalYRatio: 0.9, label: 'Custom Zoom 1' });
  });
});

// Events as the page keeps them: a flat move reduced to its time and ratios,
// read alike by every reader of events; every other event as it stands.
import { describe, expect, it } from 'vitest';

import { generateClickZoomKeyframes } from './keyframes';
import { MIXED_EVENTS as EVENTS } from './mixedEvents.test-support';
import { eventAtTime, unpackEvents } from './packedEvents';
import { packEvents } from './packedEvents.test-support';
import { shiftEvents } from './timing';
import { eventRatios, eventTimeMs, isClickEvent, isClickPress, isKeyEvent, pressedShortcut } from './trackingEvents';
import type { TrackingEvent } from './types';

describe('packEvents and unpackEvents', () => {
  const unpacked = unpackEvents([packEvents(EVENTS.slice(0, 5)), packEvents(EVENTS.slice(5))]);
  const original = EVENTS as unknown as TrackingEvent[];
  const read = (e: TrackingEvent) => [eventTimeMs(e), eventRatios(e), isKeyEvent(e), isClickEvent(e), isClickPress(e), pressedShortcut(e)];

  it('give every reader of events the same answers', () => {
    expect(unpacked.map(read)).toEqual(original.map(read));
    expect(Object.is(eventRatios(unpacked[10])?.y, -0)).toBe(true);
    const random = () => 0.5;
    expect(generateClickZoomKeyframes(unpacked, undefined, random)).toEqual(generateClickZoomKeyframes(original, undefined, random));
  });

  it('keep of a flat move only its time and ratios, and every other event as it stands', () => {
    const json = (e: TrackingEvent) => JSON.parse(JSON.stringify(e)) as unknown;
    expect(json(unpacked[1])).toEqual({ timestamp_ms: 17, event_type: { type: 'mouse_move', x_ratio: 0.50295651, y_ratio: 0.84999472 } });
    expect(json(unpacked[5])).toEqual({ timestamp_ms: 500, event_type: { type: 'mouse_move' } });
    for (const i of [2, 3, 4, 6, 7, 8, 9]) expect(unpacked[i]).toBe(EVENTS[i]);
  });

  it('move to another time with their ratios, as a later scene’s events do', () => {
    const shifted = shiftEvents(unpacked, 1000);
    expect(shifted.map(read)).toEqual(original.map((e) => read(eventAtTime(e, eventTimeMs(e) + 1000))));
    expect(eventRatios(shifted[1])).toEqual({ x: 0.50295651, y: 0.84999472 });
    expect(unpacked[1].timestamp_ms).toBe(17);
  });
});

import { describe, expect, it } from 'vitest';

import type { Keyframe, TrackingEvent } from '../project/model/types';
import type { LookConfig } from './geometry';
import { cameraTarget, createMotionState, type MotionInput, stepMotion, trackCursor } from './motion';

// Content rectangle with padding 40 on the 16:9 frame: (40, 40) 1840 x 1000.
const CONFIG: LookConfig = { padding: 40, aspectRatio: '16:9' };
const toCanvas = (rx: number, ry: number) => ({ x: 40 + rx * 1840, y: 40 + ry * 1000 });

const move = (t: number, x: number, y: number): TrackingEvent => ({
  timestamp_ms: t,
  event_type: { type: 'mouse_move', x_ratio: x, y_ratio: y },
});
const click = (t: number, x: number, y: number, action = 'press'): TrackingEvent => ({
  timestamp_ms: t,
  event_type: { type: 'click', x_ratio: x, y_ratio: y, action, button: 'left' },
});
const key = (t: number): TrackingEvent => ({ timestamp_ms: t, event_type: { type: 'key_press', key: 'a', action: 'down' } });

function input(clockMs: number, events: TrackingEvent[], over: Partial<MotionInput> = {}): MotionInput {
  return {
    clockMs,
    dt: 1 / 60,
    sceneStartMs: 0,
    sceneDurationMs: 60_000,
    hasVideo: true,
    events,
    keyframes: [],
    config: CONFIG,
    ...over,
  };
}

describe('cursor track', () => {
  it('without events shows no cursor, no click and no pill; the camera follows the content centre or the last point', () => {
    expect(trackCursor(input(500, []), null)).toMatchObject({
      point: { x: 960, y: 540 },
      shown: false,
      click: { active: false },
      keystroke: null,
    });
    expect(trackCursor(input(500, []), { x: 5, y: 6 }).point).toEqual({ x: 5, y: 6 });
    expect(trackCursor(input(500, [move(0, 0.5, 0.5)]), null).shown).toBe(true);
  });

  it('places ratios on the recording, which keeps its proportions in the card', () => {
    // A 16:10 recording in the 1840 x 1000 card: 1600 x 1000 at x = 160.
    const recording = { x: 160, y: 40, width: 1600, height: 1000 };
    const { point } = trackCursor(input(10, [move(0, 0.25, 0.5)], { recording }), null);
    expect(point).toEqual({ x: 560, y: 540 });
  });

  it.each([
    { t: 1000, text: 'Ctrl + S' },
    { t: 2499, text: 'Ctrl + S' },
    { t: 2500, text: null },
    { t: 3000, text: 'Ctrl + Shift + Z' },
    { t: 999, text: null },
  ])('shows the key combination pressed last for 1.5 s: $t ms shows $text', ({ t, text }) => {
    const events = [
      move(0, 0.5, 0.5),
      { timestamp_ms: 1000, event_type: { type: 'key_press', key: 'S', shortcut: 'Ctrl + S', action: 'down' } },
      { timestamp_ms: 1050, event_type: { type: 'key_press', key: 'S', shortcut: 'Ctrl + S', action: 'up' } },
      { timestamp_ms: 2000, event_type: { type: 'key_press', key: 'a', shortcut: null, action: 'down' } },
      { timestamp_ms: 2900, event_type: { type: 'key_press', key: 'Z', shortcut: 'Ctrl + Shift + Z', action: 'down' } },
    ];
    expect(trackCursor(input(t, events), null).keystroke).toBe(text);
  });

  it.each([
    { name: '33 ms samples glide linearly', events: [move(0, 0, 0), move(33, 0.33, 0)], t: 16.5, x: 0.165 },
    { name: '500 ms samples rest for 400 ms', events: [move(0, 0, 0), move(500, 1, 0)], t: 399, x: 0 },
    { name: '500 ms samples glide in the last 100 ms', events: [move(0, 0, 0), move(500, 1, 0)], t: 450, x: 0.5 },
    { name: 'no glide while typing', events: [move(0, 0, 0), key(100), move(500, 1, 0)], t: 450, x: 0 },
    { name: 'no glide within 200 ms after a click', events: [click(300, 0, 0), move(500, 1, 0)], t: 450, x: 0 },
    { name: 'glide again 200 ms after the click', events: [click(250, 0, 0), move(500, 1, 0)], t: 450, x: 0.5 },
    { name: 'nested MouseMove records', events: [{ timestamp_ms: 0, event_type: { type: 'x', MouseMove: { x_ratio: 0.25, y_ratio: 0 } } }], t: 10, x: 0.25 },
  ])('$name', ({ events, t, x }) => {
    const { point } = trackCursor(input(t, events), null);
    expect(point.x).toBeCloseTo(toCanvas(x, 0).x, 6);
  });

  it.each([
    { events: [key(0), move(1, 0, 0)], t: 2100, typing: true },
    { events: [key(0), move(1, 0, 0)], t: 2200, typing: false },
    { events: [move(0, 0, 0), key(1590)], t: 1000, typing: true },
    { events: [move(0, 0, 0), key(1600)], t: 1000, typing: false },
  ])('typing at t=$t: $typing', ({ events, t, typing }) => {
    expect(trackCursor(input(t, events), null).typing).toBe(typing);
  });

  it('maps the vertical ratio onto the recording without its taskbar', () => {
    const config = { ...CONFIG, hideTaskbar: true, taskbarHeight: 48 };
    const { point } = trackCursor(input(10, [move(0, 0.5, 0.5)], { config }), null);
    expect((point.y - 40) / 1000).toBeCloseTo(0.5233, 4);
  });

  it.each([
    { duration: 480, age: 480, active: true, progress: 1 },
    { duration: 0, age: 480, active: true, progress: 1 },
    { duration: 0, age: 240, active: true, progress: 0.5 },
    { duration: 480, age: 481, active: false, progress: 0 },
  ])('click effect with duration $duration at age $age', ({ duration, age, active, progress }) => {
    const config = { ...CONFIG, clickEffectDurationMs: duration };
    const { click: state } = trackCursor(input(1000 + age, [click(1000, 0.5, 0.5)], { config }), null);
    expect(state).toEqual({ active, progress });
  });

  it('ignores events outside the current scene and scenes without a video', () => {
    const events = [move(0, 0, 0), move(5000, 1, 1)];
    expect(trackCursor(input(6000, events, { sceneStartMs: 6000, sceneDurationMs: 1000 }), null).point).toEqual({ x: 960, y: 540 });
    expect(trackCursor(input(100, events, { hasVideo: false }), null).point).toEqual({ x: 960, y: 540 });
  });

  // A click with a key combination just before an imported clip joined at 2000 ms, and a take after it from 5000 ms.
  it.each([
    { t: 1990, shown: true, click: true, pill: 'Ctrl + S' },
    { t: 2000, shown: false, click: false, pill: null },
    { t: 4999, shown: false, click: false, pill: null },
    { t: 5000, shown: true, click: false, pill: null },
  ])('draws nothing of the pointer over an imported clip: $t ms shows the cursor $shown', ({ t, shown, click: active, pill }) => {
    const events = [
      move(0, 0.2, 0.2),
      click(1900, 0.2, 0.2),
      { timestamp_ms: 1950, event_type: { type: 'key_press', key: 'S', shortcut: 'Ctrl + S', action: 'down' } },
      move(5000, 0.8, 0.8),
    ];
    const track = trackCursor(input(t, events, { untracked: [{ startMs: 2000, endMs: 5000 }] }), { x: 1, y: 2 });
    expect(track).toMatchObject({ shown, keystroke: pill, click: { active } });
    if (!shown) expect(track.point).toEqual({ x: 1, y: 2 });
  });
});

describe('camera target', () => {
  const kf = (over: Partial<Keyframe>): Keyframe => ({ id: 1, timeMs: 1000, zoomScale: 2, focalXRatio: 0.5, focalYRatio: 0.5, ...over });
  const focal = { x: 960, y: 540 };

  it.each([
    { name: 'before the keyframe', keyframes: [kf({ durationMs: 6000 })], t: 999, zoom: 1 },
    { name: 'at its start', keyframes: [kf({ durationMs: 6000 })], t: 1000, zoom: 2 },
    { name: 'at its end, inclusive', keyframes: [kf({ durationMs: 6000 })], t: 7000, zoom: 2 },
    { name: 'after its end', keyframes: [kf({ durationMs: 6000 })], t: 7001, zoom: 1 },
    { name: 'duration 0 lasts 4500 ms', keyframes: [kf({ durationMs: 0 })], t: 5500, zoom: 2 },
    { name: 'duration 0 ends after 4500 ms', keyframes: [kf({ durationMs: 0 })], t: 5501, zoom: 1 },
    { name: 'absent duration lasts 4500 ms', keyframes: [kf({})], t: 5500, zoom: 2 },
    { name: 'absent duration ends after 4500 ms', keyframes: [kf({})], t: 5501, zoom: 1 },
    { name: 'the earlier in the list wins', keyframes: [kf({ zoomScale: 3 }), kf({ zoomScale: 2 })], t: 2000, zoom: 3 },
    { name: '`zoom` when `zoomScale` is absent', keyframes: [kf({ zoomScale: undefined, zoom: 1.5 })], t: 2000, zoom: 1.5 },
    { name: '1.85 when neither is given', keyframes: [kf({ zoomScale: undefined })], t: 2000, zoom: 1.85 },
  ])('zoom $name', ({ keyframes, t, zoom }) => {
    expect(cameraTarget(input(t, [], { keyframes }), focal, false).zoom).toBe(zoom);
  });

  it('does not apply a keyframe of the previous scene that reaches into this one', () => {
    const keyframes = [kf({ timeMs: 4000, durationMs: 6000 })];
    expect(cameraTarget(input(5500, [], { keyframes, sceneStartMs: 5000 }), focal, false).zoom).toBe(1);
  });

  it.each([
    { dist: 220, k: 0 },
    { dist: 221, k: (221 - 220.8) / 460 },
    { dist: 450.8, k: 0.5 },
    { dist: 680.8, k: 1 },
    { dist: 900, k: 1 },
  ])('follows a cursor $dist px from the focal point by $k', ({ dist, k }) => {
    const cursor = { x: 960 + dist, y: 540 };
    const target = cameraTarget(input(2000, [], { keyframes: [kf({})] }), cursor, false);
    expect(target.centerX).toBeCloseTo(960 + dist * k, 6);
    expect(cameraTarget(input(2000, [], { keyframes: [kf({})] }), cursor, true).centerX).toBe(960);
  });

  it('follows the cursor when the keyframe has no focal point', () => {
    const target = cameraTarget(input(2000, [], { keyframes: [kf({ focalXRatio: undefined })] }), { x: 100, y: 200 }, false);
    expect(target).toEqual({ zoom: 2, centerX: 100, centerY: 200 });
  });
});

describe('motion step', () => {
  it('pulses the cursor once per click press and forgets nothing else between frames', () => {
    const state = createMotionState();
    const events = [click(100, 0.5, 0.5)];
    stepMotion(state, input(150, events));
    expect(state.cursor.isClicked).toBe(true);
    state.cursor.isClicked = false;
    stepMotion(state, input(170, events));
    expect(state.cursor.isClicked).toBe(false);
    expect(state.lastPulsedPressMs).toBe(100);
    expect(state.lastPoint).toEqual({ x: 960, y: 540 });
  });

  it('glides the camera toward a keyframe instead of jumping', () => {
    const state = createMotionState();
    const keyframes: Keyframe[] = [{ id: 1, timeMs: 0, durationMs: 5000, zoomScale: 2, focalXRatio: 0.25, focalYRatio: 0.25 }];
    const events = [move(0, 0.3, 0.3)]; // the cursor rests near the focal point
    const first = stepMotion(state, input(0, events, { keyframes }));
    expect(first.camera.zoom).toBeGreaterThan(1);
    expect(first.camera.zoom).toBeLessThan(1.1);
    let frame = first;
    for (let i = 0; i < 300; i++) frame = stepMotion(state, input(i * 16, events, { keyframes }));
    expect(frame.camera.zoom).toBeCloseTo(2, 2);
    expect(frame.camera.centerX).toBeCloseTo(40 + 0.25 * 1840, 0);
  });
});

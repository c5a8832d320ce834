import { describe, expect, it } from 'vitest';

import { createCameraSprings, CursorSpring, Spring } from './spring';

function run(spring: Spring, steps: number, dt = 1 / 60): number[] {
  return Array.from({ length: steps }, () => spring.update(dt));
}

describe('Spring', () => {
  it('has the documented defaults and starts at rest on its initial value', () => {
    const s = new Spring(3);
    expect(s.config).toEqual({ mass: 1, stiffness: 95, damping: 10.2, velocity: 0 });
    expect([s.current, s.target, s.velocity]).toEqual([3, 3, 0]);
    expect(new Spring(0, { velocity: 5, mass: undefined }).config).toMatchObject({ mass: 1, velocity: 5 });
  });

  it.each([
    ['at rest on its target', 1 / 60],
    ['with a zero step', 0],
  ])('does not move %s', (_name, dt) => {
    const s = new Spring(2);
    if (dt === 0) {
      s.setTarget(10);
      s.velocity = 4;
    }
    const before = s.current;
    s.update(dt);
    expect(s.current).toBe(before);
  });

  it('camera zoom from 1 to 1.85 overshoots to 1.9642 at step 22', () => {
    const zoom = createCameraSprings().zoom;
    zoom.setTarget(1.85);
    const values = run(zoom, 60);
    const best = Math.max(...values);
    expect(values.indexOf(best) + 1).toBe(22);
    expect(best).toBeCloseTo(1.9642, 4);
  });

  it('camera zoom back from 1.85 to 1 dips to 0.8858 at step 22, below 1, then settles on 1', () => {
    const zoom = createCameraSprings().zoom;
    zoom.current = 1.85;
    zoom.target = 1.85;
    zoom.setTarget(1);
    const values = run(zoom, 600);
    const lowest = Math.min(...values);
    expect(values.indexOf(lowest) + 1).toBe(22);
    expect(lowest).toBeCloseTo(0.8858, 4);
    expect(values[values.length - 1]).toBeCloseTo(1, 6);
  });
});

describe('CursorSpring', () => {
  it('swells on a click pulse to 1.330 after 10 steps and 1.346 after 11, never to 1.45', () => {
    const cursor = new CursorSpring();
    cursor.triggerClickPulse();
    const scales = Array.from({ length: 60 }, () => cursor.update(1 / 60).scale);
    expect(scales[9]).toBeCloseTo(1.33, 3);
    expect(scales[10]).toBeCloseTo(1.346, 3);
    expect(Math.max(...scales)).toBeLessThan(1.45);
    expect(cursor.isClicked).toBe(false);
  });

  it('times pulses on its own steps: the first ends 180 ms after it began even when a second one started meanwhile', () => {
    // A pulse is timed from the end of the step it began in: the first from 0.1 s, the second from 0.15 s.
    const cursor = new CursorSpring();
    cursor.triggerClickPulse();
    cursor.update(0.1);
    cursor.triggerClickPulse();
    cursor.update(0.05);
    cursor.update(0.12);
    expect(cursor.isClicked).toBe(true);
    cursor.update(0.01);
    expect(cursor.isClicked).toBe(false);
    expect(cursor.scale.target).toBe(1);
    // At 30 fps the same pulse lasts six steps (200 ms), as close to 180 ms as such steps come.
    const slow = new CursorSpring();
    slow.triggerClickPulse();
    const flags = Array.from({ length: 8 }, () => (slow.update(1 / 30), slow.isClicked));
    expect(flags).toEqual([true, true, true, true, true, true, false, false]);
  });

  it.each([
    { name: '60 fps', dt: 1 / 60 },
    { name: '30 fps, the longest frame step', dt: 0.033 },
  ])('stays finite over 10 s of a moving cursor at $name and is back to scale 1 at rest', ({ dt }) => {
    const cursor = new CursorSpring(640, 360);
    let t = 0;
    let maxScale = 1;
    while (t < 10) {
      // The recorded cursor jumps between samples 33 ms apart, with a click every second.
      const sample = Math.floor(t / 0.033);
      cursor.setPosition(200 + ((sample * 137) % 1500), 100 + ((sample * 71) % 800));
      if (Math.floor(t) !== Math.floor(t + dt)) cursor.triggerClickPulse();
      const s = cursor.update(dt);
      expect(Number.isFinite(s.x) && Number.isFinite(s.y) && Number.isFinite(s.scale) && Number.isFinite(s.velocity)).toBe(true);
      maxScale = Math.max(maxScale, s.scale);
      t += dt;
    }
    expect(maxScale).toBeGreaterThan(1.2); // fast moves and clicks did swell it
    let rest = cursor.update(dt);
    for (let i = 0; i < 3 / dt; i++) rest = cursor.update(dt);
    expect(rest.velocity).toBeLessThan(1);
    expect(rest.scale).toBeCloseTo(1, 3);
  });

  it('ignores a position that is not a number', () => {
    const cursor = new CursorSpring(10, 20);
    cursor.setPosition(Number.NaN, Number.POSITIVE_INFINITY);
    const s = cursor.update();
    expect([s.x, s.y]).toEqual([10, 20]);
  });
});

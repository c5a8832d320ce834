import { afterEach, describe, expect, it, vi } from 'vitest';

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

  it.each([
    { from: 1, to: 1.85, extreme: 'max', value: 1.9642 },
    { from: 1.85, to: 1, extreme: 'min', value: 0.8858 },
  ])('camera zoom from $from to $to reaches its $extreme $value at step 22', ({ from, to, extreme, value }) => {
    const zoom = createCameraSprings().zoom;
    zoom.current = from;
    zoom.target = from;
    zoom.setTarget(to);
    const values = run(zoom, 60);
    const best = extreme === 'max' ? Math.max(...values) : Math.min(...values);
    expect(values.indexOf(best) + 1).toBe(22);
    expect(best).toBeCloseTo(value, 4);
  });
});

describe('CursorSpring', () => {
  afterEach(() => vi.useRealTimers());

  it('swells on a click pulse to 1.330 after 10 steps and 1.346 after 11, never to 1.45', () => {
    vi.useFakeTimers();
    const cursor = new CursorSpring();
    cursor.triggerClickPulse();
    const scales: number[] = [];
    for (let i = 0; i < 60; i++) {
      scales.push(cursor.update(1 / 60).scale);
      if (i === 10) vi.advanceTimersByTime(180); // the pulse's own timer ends it after step 11
    }
    expect(scales[9]).toBeCloseTo(1.33, 3);
    expect(scales[10]).toBeCloseTo(1.346, 3);
    expect(Math.max(...scales)).toBeLessThan(1.45);
    expect(cursor.isClicked).toBe(false);
  });

  it('ends a pulse 180 ms after the first pulse even when a second one started meanwhile', () => {
    vi.useFakeTimers();
    const cursor = new CursorSpring();
    cursor.triggerClickPulse();
    vi.advanceTimersByTime(100);
    cursor.triggerClickPulse();
    vi.advanceTimersByTime(80);
    expect(cursor.isClicked).toBe(false);
    expect(cursor.scale.target).toBe(1);
  });

  it.each([
    { name: '60 fps', dt: 1 / 60 },
    { name: '30 fps, the longest frame step', dt: 0.033 },
  ])('stays finite over 10 s of a moving cursor at $name and is back to scale 1 at rest', ({ dt }) => {
    vi.useFakeTimers();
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
      vi.advanceTimersByTime(dt * 1000);
      t += dt;
    }
    expect(maxScale).toBeGreaterThan(1.2); // fast moves and clicks did swell it
    let rest = cursor.update(dt);
    for (let i = 0; i < 3 / dt; i++) {
      rest = cursor.update(dt);
      vi.advanceTimersByTime(dt * 1000);
    }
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

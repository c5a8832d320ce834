import { describe, expect, it } from 'vitest';

import { DemandLoop, type FrameScheduler } from './frameDemand';

/** Animation frames run by hand: `tick()` runs every frame asked for so far. */
function manualFrames() {
  let next = 1;
  const queued = new Map<number, (now: number) => void>();
  let now = 0;
  const scheduler: FrameScheduler = {
    request(callback) {
      queued.set(next, callback);
      return next++;
    },
    cancel(handle) {
      queued.delete(handle);
    },
  };
  const tick = () => {
    now += 16;
    const due = [...queued.values()];
    queued.clear();
    for (const callback of due) callback(now);
  };
  return { scheduler, tick, pending: () => queued.size };
}

describe('DemandLoop', () => {
  it('draws once per request however often it is asked, then asks for nothing', () => {
    const frames = manualFrames();
    const drawn: boolean[] = [];
    const loop = new DemandLoop((_now, resumed) => {
      drawn.push(resumed);
      return false;
    }, frames.scheduler);
    loop.invalidate();
    loop.invalidate();
    loop.invalidate();
    expect(frames.pending()).toBe(1);
    frames.tick();
    frames.tick();
    expect(drawn).toEqual([true]);
    expect(frames.pending()).toBe(0);
    expect(loop.active).toBe(false);
  });

  it('keeps drawing while a frame says something moves, and resumes after a still spell', () => {
    const frames = manualFrames();
    let moving = 3;
    const drawn: boolean[] = [];
    const loop = new DemandLoop((_now, resumed) => {
      drawn.push(resumed);
      return --moving > 0;
    }, frames.scheduler);
    loop.invalidate();
    for (let i = 0; i < 6; i++) frames.tick();
    expect(drawn).toEqual([true, false, false]);
    moving = 1;
    loop.invalidate();
    frames.tick();
    expect(drawn).toEqual([true, false, false, true]);
  });

  it('stops for good: a pending frame is cancelled and later requests are ignored', () => {
    const frames = manualFrames();
    let count = 0;
    const loop = new DemandLoop(() => {
      count++;
      return true;
    }, frames.scheduler);
    loop.invalidate();
    frames.tick();
    loop.stop();
    loop.invalidate();
    frames.tick();
    expect(count).toBe(1);
    expect(frames.pending()).toBe(0);
  });

  it('a frame that throws leaves the loop still, ready for the next request', () => {
    const frames = manualFrames();
    let fail = true;
    let count = 0;
    const loop = new DemandLoop(() => {
      count++;
      if (fail) throw new Error('draw failed');
      return false;
    }, frames.scheduler);
    loop.invalidate();
    expect(() => frames.tick()).toThrow('draw failed');
    fail = false;
    loop.invalidate();
    frames.tick();
    expect(count).toBe(2);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { playCountdownChime } from './chime';

class FakeParam {
  calls: [string, number, number][] = [];
  setValueAtTime(v: number, t: number) {
    this.calls.push(['set', v, t]);
  }
  exponentialRampToValueAtTime(v: number, t: number) {
    this.calls.push(['ramp', v, t]);
  }
}

const made: FakeContext[] = [];

class FakeContext {
  currentTime = 10;
  destination = {};
  oscillators: { frequency: FakeParam; type: string; start: number; stop: number }[] = [];
  gains: { gain: FakeParam }[] = [];
  close = vi.fn(() => Promise.resolve());
  constructor() {
    made.push(this);
  }
  createGain() {
    const gain = { gain: new FakeParam(), connect: vi.fn() };
    this.gains.push(gain);
    return gain;
  }
  createOscillator() {
    const record = { type: '', frequency: new FakeParam(), start: 0, stop: 0 };
    this.oscillators.push(record);
    return {
      frequency: record.frequency,
      connect: vi.fn(),
      set type(value: string) {
        record.type = value;
      },
      start: (t: number) => void (record.start = t),
      stop: (t: number) => void (record.stop = t),
    };
  }
}

beforeEach(() => {
  made.length = 0;
  vi.useFakeTimers();
  vi.stubGlobal('AudioContext', FakeContext);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('playCountdownChime', () => {
  it.each([
    ['tick', [520], 0.08, 0.06, 0.07, 200],
    ['start', [880, 1320], 0.12, 0.14, 0.15, 250],
  ] as const)('%s: sine tones, a falling gain, and the context closed afterwards', (kind, freqs, peak, fall, stop, closeMs) => {
    playCountdownChime(kind);
    const [ctx] = made;
    expect(ctx.oscillators.map((o) => [o.type, o.frequency.calls[0][1], o.start, o.stop])).toEqual(
      freqs.map((f) => ['sine', f, 10, 10 + stop]),
    );
    expect(ctx.gains[0].gain.calls).toEqual([
      ['set', peak, 10],
      ['ramp', 0.0001, 10 + fall],
    ]);
    vi.advanceTimersByTime(closeMs - 1);
    expect(ctx.close).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(ctx.close).toHaveBeenCalled();
  });

  it('plays nothing without an audio context, and a failure only logs', () => {
    vi.stubGlobal('AudioContext', undefined);
    expect(() => playCountdownChime('tick')).not.toThrow();
    vi.stubGlobal('AudioContext', function Broken() {
      throw new Error('no audio');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    playCountdownChime('start');
    expect(error).toHaveBeenCalledWith('[Tavlet] Failed to play countdown chime:', expect.any(Error));
  });
});

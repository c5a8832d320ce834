import { describe, expect, it, vi } from 'vitest';

import { watchVideoTrouble, type TroubleSource } from './videoTrouble';

// A player reduced to what the watch reads; events are dispatched by hand.
class FakePlayer extends EventTarget {
  readyState = 0;
  paused = true;
  error: { code: number } | null = null;
  fire(type: string, change: Partial<Pick<FakePlayer, 'readyState' | 'paused' | 'error'>> = {}) {
    Object.assign(this, change);
    this.dispatchEvent(new Event(type));
  }
}

type Step = [string, Partial<Pick<FakePlayer, 'readyState' | 'paused' | 'error'>>?];

describe('watchVideoTrouble', () => {
  const cases: { name: string; steps: Step[]; told: string[] }[] = [
    {
      name: 'a player that read its file and then fails',
      steps: [['loadedmetadata', { readyState: 4 }], ['error', { error: { code: 2 } }]],
      told: ['failed'],
    },
    {
      name: 'a playing player starved of data',
      steps: [['loadedmetadata', { readyState: 4 }], ['stalled', { paused: false, readyState: 2 }]],
      told: ['starved'],
    },
    {
      name: 'a file that could never be read (told when the project opens)',
      steps: [['error', { error: { code: 4 } }]],
      told: [],
    },
    {
      name: 'a paused player whose loading pauses, or one with data ahead',
      steps: [['loadedmetadata', { readyState: 4 }], ['stalled', { paused: true, readyState: 1 }], ['stalled', { paused: false, readyState: 4 }]],
      told: [],
    },
    {
      name: 'trouble told once per load, again after a new load',
      steps: [
        ['loadedmetadata', { readyState: 4 }],
        ['error', { error: { code: 3 } }],
        ['error', { error: { code: 3 } }],
        ['loadstart', { readyState: 0, error: null }],
        ['loadedmetadata', { readyState: 1 }],
        ['stalled', { paused: false }],
      ],
      told: ['failed', 'starved'],
    },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const player = new FakePlayer();
      const told = vi.fn();
      const stop = watchVideoTrouble(player as unknown as TroubleSource, told);
      for (const [type, change] of c.steps) player.fire(type, change);
      expect(told.mock.calls.map(([trouble]) => trouble)).toEqual(c.told);
      stop();
      player.fire('error', { error: { code: 2 } });
      expect(told).toHaveBeenCalledTimes(c.told.length);
    });
  }
});

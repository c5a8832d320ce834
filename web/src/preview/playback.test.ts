import { describe, expect, it } from 'vitest';

import { type MediaPlayer, PlaybackClock, type PlaybackInputs, sceneAt } from './playback';

/** A media player that plays in simulated time: its position advances only through `advance`. */
class FakePlayer implements MediaPlayer {
  currentTime = 0;
  paused = true;
  ended = false;
  readyState = 4;
  plays = 0;
  constructor(public duration: number) {}
  play() {
    this.plays++;
    this.paused = false;
    this.ended = false;
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
  advance(seconds: number) {
    if (this.paused) return;
    this.currentTime = Math.min(this.duration, this.currentTime + seconds);
    if (this.currentTime >= this.duration) {
      this.ended = true;
      this.paused = true;
    }
  }
}

function setup(durationsMs: number[], over: Partial<PlaybackInputs> = {}) {
  const scenes = durationsMs.map((durationMs, i) => ({ id: `s${i}`, durationMs }));
  const videos = new Map(scenes.map((s) => [s.id, new FakePlayer(s.durationMs / 1000)]));
  const audios = new Map(scenes.map((s) => [s.id, new FakePlayer(s.durationMs / 1000)]));
  const webcam = new FakePlayer(1000);
  const log = { times: [] as [number, number][], stops: 0, playerTimes: [] as number[], sceneChanges: 0 };
  const clock = new PlaybackClock(
    { scene: (id) => ({ video: videos.get(id) ?? null, audio: audios.get(id) ?? null }), webcam: () => webcam },
    {
      onTimeUpdate: (c, t) => log.times.push([c, t]),
      onPlayStateChange: () => log.stops++,
      onPlayerTime: (t) => log.playerTimes.push(t),
      onSceneChange: () => log.sceneChanges++,
      warn: () => {},
    },
  );
  const inputs: PlaybackInputs = { scenes, cuts: [], previewCutRange: null, exportRunning: false, ...over };
  let now = 0;
  /** Plays for `ms` of wall time in 16 ms frames, the media advancing with it. */
  const play = (ms: number, frameMs = 16) => {
    for (let t = 0; t < ms; t += frameMs) {
      now += frameMs;
      for (const p of [...videos.values(), ...audios.values(), webcam]) p.advance(frameMs / 1000);
      clock.step(now, inputs);
    }
  };
  clock.restart(now);
  clock.step(now, inputs);
  return { clock, scenes, videos, audios, webcam, log, inputs, play };
}

describe('sceneAt', () => {
  const scenes = [{ id: 'a', durationMs: 1000 }, { id: 'b', durationMs: 2000 }];
  it.each([
    [0, 'a', 0],
    [999, 'a', 0],
    [1000, 'b', 1000],
    [3000, 'b', 1000],
    [99_999, 'b', 1000],
  ])('t=%d lies in %s starting at %d', (t, id, start) => {
    expect(sceneAt(scenes, t)).toMatchObject({ scene: { id }, startMs: start });
  });
  it('is none without scenes', () => expect(sceneAt([], 0)).toBeNull());
});

describe('playback clock', () => {
  it('follows the video smoothly and reports at most every 100 ms', () => {
    const { clock, log, play } = setup([10_000]);
    clock.setPlaying(true, [{ id: 's0', durationMs: 10_000 }]);
    play(1000);
    expect(clock.clockMs).toBeGreaterThan(960);
    expect(clock.clockMs).toBeLessThanOrEqual(1000 + 40);
    expect(log.times.length).toBeGreaterThanOrEqual(8);
    expect(log.times.length).toBeLessThanOrEqual(10);
    expect(log.playerTimes.length).toBeGreaterThan(60);
  });

  it('jumps over a cut from 4000 to 6000 as soon as the video lies inside it', () => {
    const { clock, scenes, videos, webcam, play } = setup([10_000], { cuts: [{ startMs: 4000, endMs: 6000 }] });
    clock.setPlaying(true, scenes);
    const seen: number[] = [];
    for (let i = 0; i < 300; i++) {
      play(16);
      seen.push(clock.clockMs);
    }
    expect(seen.some((t) => t > 4016 && t < 6000)).toBe(false);
    expect(clock.clockMs).toBeGreaterThan(6000);
    expect(videos.get('s0')!.currentTime).toBeGreaterThan(6);
    expect(webcam.currentTime).toBeGreaterThanOrEqual(6);
  });

  it('shows a frame inside a cut after a paused seek into it', () => {
    const { clock, scenes, videos } = setup([10_000], { cuts: [{ startMs: 4000, endMs: 6000 }] });
    clock.seek(5000, scenes);
    clock.step(100, { scenes, cuts: [{ startMs: 4000, endMs: 6000 }], previewCutRange: null, exportRunning: false });
    expect(clock.clockMs).toBe(5000);
    expect(videos.get('s0')!.currentTime).toBe(5);
  });

  it('stops at exactly the end of a previewed range, and again at once when played again', () => {
    const { clock, scenes, videos, log, play } = setup([10_000], { previewCutRange: { startMs: 2000, endMs: 3000 } });
    clock.seek(2000, scenes);
    clock.setPlaying(true, scenes);
    play(1500);
    expect(clock.clockMs).toBe(3000);
    expect(clock.playing).toBe(false);
    expect(videos.get('s0')!.paused).toBe(true);
    expect(log.stops).toBe(1);
    expect(log.times.at(-1)).toEqual([3, 10]);
    clock.setPlaying(true, scenes);
    play(48);
    expect(log.stops).toBe(2);
    expect(clock.clockMs).toBe(3000);
  });

  it('stops at the out point, which a previewed range overrides', () => {
    const { clock, scenes, videos, log, play, inputs } = setup([10_000], { playEndMs: 2500 });
    clock.seek(2000, scenes);
    clock.setPlaying(true, scenes);
    play(1000);
    expect(clock.clockMs).toBe(2500);
    expect(clock.playing).toBe(false);
    expect(videos.get('s0')!.paused).toBe(true);
    expect(log.stops).toBe(1);
    inputs.previewCutRange = { startMs: 2500, endMs: 3000 };
    clock.setPlaying(true, scenes);
    play(1000);
    expect(clock.clockMs).toBe(3000);
  });

  it('crosses into the next scene 10 ms in and starts its media there', () => {
    const { clock, scenes, videos, audios, play } = setup([1000, 2000]);
    clock.setPlaying(true, scenes);
    play(1100);
    expect(clock.currentSceneId).toBe('s1');
    expect(videos.get('s0')!.paused).toBe(true);
    const next = videos.get('s1')!;
    expect(next.paused).toBe(false);
    expect(audios.get('s1')!.paused).toBe(false);
    expect(next.plays).toBe(1);
    expect(clock.clockMs).toBeGreaterThan(1000);
    expect(clock.clockMs).toBeLessThan(1200);
  });

  it('ends at exactly the total at the end of the last scene and reports the stop once', () => {
    const { clock, scenes, log, play } = setup([1000]);
    clock.setPlaying(true, scenes);
    play(1500);
    expect(clock.clockMs).toBe(1000);
    expect(log.stops).toBe(1);
  });

  it('moves to the next scene when the current scene video reports its end', () => {
    const { clock, scenes, videos, log } = setup([1000, 2000]);
    clock.setPlaying(true, scenes);
    clock.seek(990, scenes);
    clock.videoEnded('s0', scenes);
    expect([clock.clockMs, clock.currentSceneId, videos.get('s1')!.paused]).toEqual([1000, 's1', false]);
    clock.seek(2500, scenes);
    clock.videoEnded('s1', scenes);
    expect(clock.clockMs).toBe(3000);
    expect(log.times.at(-1)).toEqual([3, 3]);
    expect(log.stops).toBe(1);
  });

  it('ignores the end of a scene the loop has already left', () => {
    const { clock, scenes, videos, log, play } = setup([1000, 2000]);
    clock.setPlaying(true, scenes);
    play(1100);
    expect(clock.currentSceneId).toBe('s1');
    clock.videoEnded('s0', scenes);
    expect(log.stops).toBe(0);
    expect(videos.get('s1')!.paused).toBe(false);
    expect(clock.clockMs).toBeLessThan(1200);
  });

  it('clamps a seek to -500 at 0 while the event carries -500', () => {
    const { clock, scenes, log } = setup([1000]);
    clock.seek(-500, scenes);
    expect(clock.clockMs).toBe(0);
    expect(log.playerTimes.at(-1)).toBe(-500);
  });

  it('seeks into another scene and positions its media', () => {
    const { clock, scenes, videos, audios, webcam } = setup([1000, 2000]);
    clock.seek(1500, scenes);
    expect(clock.currentSceneId).toBe('s1');
    expect([videos.get('s1')!.currentTime, audios.get('s1')!.currentTime, webcam.currentTime]).toEqual([0.5, 0.5, 0.5]);
  });

  it('draws and reports nothing without scenes or while a native export runs', () => {
    const empty = setup([]);
    expect(empty.clock.step(16, empty.inputs)).toEqual({ kind: 'empty' });
    expect(empty.log.playerTimes).toEqual([]);
    const busy = setup([1000], { exportRunning: true });
    expect(busy.clock.step(32, busy.inputs)).toEqual({ kind: 'suspended' });
  });

  it('keeps asking a paused video to play while playback is wanted', () => {
    const { clock, scenes, videos, play } = setup([5000]);
    clock.setPlaying(true, scenes);
    play(16);
    const video = videos.get('s0')!;
    video.pause(); // the platform interrupted it
    play(32);
    expect(video.paused).toBe(false);
    expect(video.plays).toBeGreaterThanOrEqual(2);
  });

  it('resyncs a drifting webcam to the video', () => {
    const { clock, scenes, videos, webcam, play } = setup([5000]);
    clock.setPlaying(true, scenes);
    play(16);
    webcam.currentTime = 3;
    play(400);
    expect(Math.abs(webcam.currentTime - videos.get('s0')!.currentTime)).toBeLessThan(0.05);
  });
});

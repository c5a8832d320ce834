// The playback clock on the project time axis (the scenes end to end, cuts kept
// on the axis and skipped while playing). It follows the current scene's video,
// changes scenes, skips cuts, stops at a previewed range's end and reports its
// time. The media players are reached through a small adapter so the logic runs
// the same against real media elements and against test doubles.
import type { Cut } from '../project/model/types';
import { type ClockScene, type SceneAt, sceneAt, totalDurationMs } from './sceneAxis';

export { type ClockScene, type SceneAt, sceneAt, totalDurationMs };

/** What the clock reads and sets on a media element (an HTMLMediaElement fits). */
export interface MediaPlayer {
  currentTime: number;
  readonly duration: number;
  readonly paused: boolean;
  readonly ended: boolean;
  readonly readyState: number;
  play(): Promise<void> | void;
  pause(): void;
  fastSeek?(time: number): void;
}

export interface SceneMedia {
  video: MediaPlayer | null;
  audio: MediaPlayer | null;
}

export interface MediaAdapter {
  scene(sceneId: string): SceneMedia;
  webcam(): MediaPlayer | null;
}

export interface PlaybackInputs {
  scenes: readonly ClockScene[];
  cuts: readonly Pick<Cut, 'startMs' | 'endMs'>[];
  previewCutRange: { startMs: number; endMs: number } | null | undefined;
  /** The export's out point: playback that reaches it stops there (a previewed range stops at its own end). */
  playEndMs?: number | null;
  /** A native export runs: nothing is drawn or reported. */
  exportRunning: boolean;
}

export interface PlaybackReports {
  onTimeUpdate(currentSecs: number, totalSecs: number): void;
  onPlayStateChange(playing: boolean): void;
  /** The clock of this frame, for the timeline ("player-time-update"). */
  onPlayerTime(timeMs: number): void;
  /** The current scene changed: the cursor's last known point is forgotten. */
  onSceneChange(): void;
  warn(message: string, reason: unknown): void;
}

export type StepResult =
  | { kind: 'suspended' }
  | { kind: 'empty' }
  | { kind: 'frame'; clockMs: number; dt: number; current: SceneAt; video: MediaPlayer | null };

const HAVE_CURRENT_DATA = 2;
const MAX_DT_S = 0.033;
/** Times this close are the same picture (the clock's millisecond round trip). */
export const SAME_TIME_S = 0.001;
const REPORT_INTERVAL_MS = 100;
const WEBCAM_CHECK_MS = 150;
const WEBCAM_DRIFT_S = 0.03;

const running = (p: MediaPlayer | null): p is MediaPlayer => !!p && !p.paused && !p.ended;
const atEnd = (v: MediaPlayer) => v.ended || v.currentTime >= v.duration - 0.05;

export class PlaybackClock {
  clockMs = 0;
  currentSceneId: string | null = null;
  /** Playback wanted; cleared when playback stops by itself. */
  playing = false;
  private lastStepMs: number | null = null;
  private lastReportMs = 0;
  private lastWebcamCheckMs = 0;

  constructor(
    private readonly media: MediaAdapter,
    private readonly reports: PlaybackReports,
  ) {}

  /**
   * Playback ended by itself at `timeMs`: the clock's final time is published
   * first, so that whoever hears the stop reads where it stopped.
   */
  private stopAt(timeMs: number, total: number): void {
    this.clockMs = timeMs;
    this.playing = false;
    this.reports.onPlayerTime(timeMs);
    this.reports.onPlayStateChange(false);
    this.reports.onTimeUpdate(timeMs / 1000, total / 1000);
  }

  /** The frame loop (re)starts: the next step measures its time from now. */
  restart(nowMs: number): void {
    this.lastStepMs = nowMs;
  }

  private play(player: MediaPlayer | null): void {
    if (!player) return;
    try {
      const result = player.play();
      if (result && typeof result.catch === 'function') {
        result.catch((reason: unknown) => this.reports.warn('[StudioCanvas] Video play interrupted:', reason));
      }
    } catch (reason) {
      this.reports.warn('[StudioCanvas] Video play interrupted:', reason);
    }
  }

  private pause(player: MediaPlayer | null): void {
    if (running(player)) player.pause();
  }

  private setTime(player: MediaPlayer | null, seconds: number): void {
    if (player) player.currentTime = seconds;
  }

  private current(scenes: readonly ClockScene[]): { at: SceneAt; media: SceneMedia } | null {
    if (this.currentSceneId === null) return null;
    let start = 0;
    for (let index = 0; index < scenes.length; index++) {
      if (scenes[index].id === this.currentSceneId) {
        return { at: { scene: scenes[index], index, startMs: start }, media: this.media.scene(this.currentSceneId) };
      }
      start += scenes[index].durationMs || 0;
    }
    return null;
  }

  private pauseCurrent(scenes: readonly ClockScene[]): void {
    const cur = this.current(scenes);
    if (!cur) return;
    cur.media.video?.pause();
    cur.media.audio?.pause();
  }

  /** Playback wanted or not (the editor's `isPlaying`). */
  setPlaying(playing: boolean, scenes: readonly ClockScene[]): void {
    this.playing = playing;
    const cur = this.current(scenes);
    if (playing) {
      if (!cur) return;
      this.play(cur.media.video);
      this.play(cur.media.audio);
      this.play(this.media.webcam());
      return;
    }
    if (cur) {
      cur.media.video?.pause();
      cur.media.audio?.pause();
    }
    this.media.webcam()?.pause();
    for (const scene of scenes) {
      const m = this.media.scene(scene.id);
      m.video?.pause();
      m.audio?.pause();
    }
  }

  /** A seek from the editor; the event carries the time as given, the clock never goes below 0. */
  seek(timeMs: number, scenes: readonly ClockScene[]): void {
    this.clockMs = Math.max(0, timeMs);
    const at = sceneAt(scenes, this.clockMs);
    if (at) {
      if (at.scene.id !== this.currentSceneId) {
        this.pauseCurrent(scenes);
        this.currentSceneId = at.scene.id;
        this.reports.onSceneChange();
      }
      const m = this.media.scene(at.scene.id);
      const seconds = (this.clockMs - at.startMs) / 1000;
      this.setTime(m.video, seconds);
      this.setTime(m.audio, seconds);
      this.setTime(this.media.webcam(), seconds);
    }
    this.reports.onPlayerTime(timeMs);
  }

  /** The timeline's playhead is dragged: a fast seek of the video where it lies in the current scene. */
  scrub(timeMs: number, scenes: readonly ClockScene[]): void {
    this.clockMs = Math.max(0, timeMs || 0);
    const at = sceneAt(scenes, this.clockMs);
    const cur = this.current(scenes);
    if (!at || !cur || at.scene.id !== cur.at.scene.id) return; // the next frame changes scene
    const seconds = (this.clockMs - at.startMs) / 1000;
    const video = cur.media.video;
    if (video) {
      if (typeof video.fastSeek === 'function') video.fastSeek(seconds);
      else video.currentTime = seconds;
    }
    this.setTime(cur.media.audio, seconds);
    this.setTime(this.media.webcam(), seconds);
  }

  /**
   * A scene video reports its end. Only the current scene's end counts: the frame
   * loop may already have moved on to the next scene when the previous video's
   * end arrives, and that late report must not end playback there.
   */
  videoEnded(sceneId: string, scenes: readonly ClockScene[]): void {
    const cur = this.current(scenes);
    if (!cur || cur.at.scene.id !== sceneId) return;
    const total = totalDurationMs(scenes);
    if (cur.at.index === scenes.length - 1) {
      this.stopAt(total, total);
      return;
    }
    cur.media.video?.pause();
    cur.media.audio?.pause();
    const next = scenes[cur.at.index + 1];
    this.currentSceneId = next.id;
    this.clockMs = cur.at.startMs + (cur.at.scene.durationMs || 0);
    this.reports.onSceneChange();
    const m = this.media.scene(next.id);
    this.setTime(m.video, 0);
    this.setTime(m.audio, 0);
    this.play(m.video);
    this.play(m.audio);
  }

  private sceneEnd(cur: SceneAt, video: MediaPlayer, last: boolean, total: number): void {
    if (last) {
      this.pause(video);
      this.stopAt(total, total);
    } else {
      this.clockMs = cur.startMs + (cur.scene.durationMs || 0) + 10;
    }
  }

  /** One frame of the loop at wall-clock time `nowMs`. */
  step(nowMs: number, inputs: PlaybackInputs): StepResult {
    if (inputs.exportRunning) return { kind: 'suspended' };
    const dt = this.lastStepMs === null ? 0 : Math.min(MAX_DT_S, Math.max(0, (nowMs - this.lastStepMs) / 1000));
    this.lastStepMs = nowMs;
    const { scenes } = inputs;
    const cur = sceneAt(scenes, this.clockMs);
    if (!cur) return { kind: 'empty' };
    const total = totalDurationMs(scenes);
    const { video: V, audio: A } = this.media.scene(cur.scene.id);
    const webcam = this.media.webcam();
    const last = cur.index === scenes.length - 1;

    if (cur.scene.id !== this.currentSceneId) {
      this.pauseCurrent(scenes);
      this.reports.onSceneChange();
      this.currentSceneId = cur.scene.id;
      const seconds = (this.clockMs - cur.startMs) / 1000;
      // A player swapped in was loaded at this very time: seeking it again would only hold up the next play.
      if (!V || V.readyState < HAVE_CURRENT_DATA || Math.abs(V.currentTime - seconds) > SAME_TIME_S) this.setTime(V, seconds);
      this.setTime(A, seconds);
      if (this.playing) {
        this.play(V);
        this.play(A);
      }
    } else if (this.playing && running(V)) {
      if (V.readyState >= HAVE_CURRENT_DATA) {
        const v = cur.startMs + V.currentTime * 1000;
        if (Math.abs(v - this.clockMs) < 70 && v >= this.clockMs - 10) {
          this.clockMs = Math.min(v + 40, this.clockMs + dt * 1000);
        } else {
          this.clockMs = v;
        }
        const cut = inputs.cuts.find((c) => c.startMs <= v && v < c.endMs);
        if (cut) {
          const seconds = (cut.endMs - cur.startMs) / 1000;
          this.setTime(V, seconds);
          this.setTime(A, seconds);
          this.setTime(webcam, seconds);
          this.clockMs = cut.endMs;
        }
        const range = inputs.previewCutRange;
        const out = inputs.playEndMs;
        const endMs = range ? range.endMs : typeof out === 'number' && out > 0 && out < total ? out : null;
        if (endMs !== null && this.clockMs >= endMs) {
          const seconds = Math.max(0, (endMs - cur.startMs) / 1000);
          for (const p of [V, A, webcam]) {
            this.setTime(p, seconds);
            p?.pause();
          }
          this.stopAt(endMs, total);
        }
      }
      if (atEnd(V)) this.sceneEnd(cur, V, last, total);
    } else if (this.playing && V) {
      if (atEnd(V)) this.sceneEnd(cur, V, last, total);
      else this.play(V);
    } else if (!this.playing) {
      this.pause(V);
      this.pause(A);
      this.pause(webcam);
    }

    this.reports.onPlayerTime(this.clockMs);
    if (running(V)) {
      if (nowMs - this.lastReportMs > REPORT_INTERVAL_MS) {
        this.reports.onTimeUpdate(this.clockMs / 1000, total / 1000);
        this.lastReportMs = nowMs;
      }
      if (nowMs - this.lastWebcamCheckMs > WEBCAM_CHECK_MS) {
        this.lastWebcamCheckMs = nowMs;
        if (running(webcam) && Math.abs(webcam.currentTime - V.currentTime) > WEBCAM_DRIFT_S) {
          webcam.currentTime = V.currentTime;
        }
      }
    }
    return { kind: 'frame', clockMs: this.clockMs, dt, current: cur, video: V };
  }
}

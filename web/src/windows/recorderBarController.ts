// The recorder bar's behaviour, apart from its looks: the first status check,
// the native events, the 400 ms status poll, the one-second ticker and the
// window requests of each transition. Runs on the page's one event loop;
// handlers interleave at every awaited request, and each one sets the whole
// mode from scratch, so a repeated or crossing event settles to the same state.
import { backendApi } from '../api/backendApi';
import { listenNative } from '../api/events';
import type { AppStatus } from '../api/types';
import { primaryMonitor, type AppWindow } from '../api/window';
import {
  BAR_HEIGHT,
  BAR_WIDTH,
  STATUS_POLL_MS,
  TICK_MS,
  barPosition,
  fallbackArea,
  monitorArea,
  type LogicalArea,
} from './recorderBarModel';

export type BarMode = 'hidden' | 'recording' | 'paused';

export interface BarView {
  mode: BarMode;
  seconds: number;
  /**
   * The bar carries Pause, Resume and Stop itself: the desktop withholds the
   * keys pressed outside the program (a Wayland desktop without access to the
   * input devices), so F9 and F10 would not reach it.
   */
  controls?: boolean;
}

/** How a transition ended: all requests made, a show request failed, or a later transition took over. */
type Outcome = 'done' | 'failed' | 'overtaken';

const TAG = '[FloatingRecorderBar]';

export class RecorderBarController {
  private mode: BarMode = 'hidden';
  private counter = 0;
  private controls = false;
  private ticker: ReturnType<typeof setInterval> | undefined;
  private poll: ReturnType<typeof setInterval> | undefined;
  private unlisteners: (() => void)[] = [];
  // Bumped by every transition; a transition that finds it changed after an
  // awaited request has been overtaken and stops there.
  private generation = 0;
  private stopped = false;

  constructor(
    private readonly win: AppWindow,
    private readonly onView: (view: BarView) => void,
  ) {}

  start(): void {
    this.unlisteners = [
      listenNative('recording-started', () => {
        this.stopTicker();
        this.setCounter(0);
        void this.enterRecording();
      }),
      listenNative('recording-paused', () => void this.enterPaused()),
      listenNative('recording-resumed', () => void this.enterRecording()),
      listenNative('recording-stopped', () => {
        this.stopTicker();
        this.setCounter(0);
        void this.enterHidden();
      }),
    ];
    void this.firstCheck();
    this.poll = setInterval(() => void this.pollStatus(), STATUS_POLL_MS);
  }

  stop(): void {
    this.stopped = true;
    this.generation += 1;
    this.stopTicker();
    clearInterval(this.poll);
    this.poll = undefined;
    for (const unlisten of this.unlisteners.splice(0)) unlisten();
  }

  /** Stop on the bar; the mode follows from the events and polls after it. */
  requestStop(): void {
    backendApi.stopRecording().catch((error) => console.error('Failed to stop recording:', error));
  }

  /** Pause or Resume on a bar with its own controls. */
  requestPause(paused: boolean): void {
    (paused ? backendApi.pauseRecording() : backendApi.resumeRecording()).catch((error) =>
      console.error(TAG, 'Pause error:', error),
    );
  }

  /** A primary-button press on the paused bar moves the window. */
  startDrag(): void {
    this.win.startDragging().catch((error) => console.error(TAG, 'Drag error:', error));
  }

  private publish(): void {
    if (!this.stopped) this.onView({ mode: this.mode, seconds: this.counter, controls: this.controls });
  }

  private setMode(mode: BarMode): void {
    this.mode = mode;
    this.publish();
  }

  private setCounter(seconds: number): void {
    this.counter = seconds;
    this.publish();
  }

  private startTicker(): void {
    this.stopTicker();
    this.ticker = setInterval(() => this.setCounter(this.counter + 1), TICK_MS);
  }

  private stopTicker(): void {
    clearInterval(this.ticker);
    this.ticker = undefined;
  }

  private async ignoreCursor(ignore: boolean): Promise<void> {
    try {
      await this.win.setIgnoreCursorEvents(ignore);
    } catch (error) {
      console.error(TAG, 'Cursor events error:', error);
    }
  }

  /** Show on top; false when a request failed (the caller's sequence ends there). */
  private async showOnTop(current: () => boolean): Promise<boolean> {
    try {
      await this.win.show();
      if (!current()) return false;
      await this.win.setAlwaysOnTop(true);
      return true;
    } catch (error) {
      console.error(TAG, 'Show error:', error);
      return false;
    }
  }

  private begin(): () => boolean {
    const mine = ++this.generation;
    return () => mine === this.generation && !this.stopped;
  }

  async enterRecording(): Promise<Outcome> {
    const current = this.begin();
    this.setMode('recording');
    await this.ignoreCursor(!this.controls);
    if (!current()) return 'overtaken';
    await this.place();
    if (!current()) return 'overtaken';
    if (!(await this.showOnTop(current))) return current() ? 'failed' : 'overtaken';
    this.startTicker();
    return 'done';
  }

  async enterPaused(): Promise<Outcome> {
    const current = this.begin();
    this.stopTicker();
    this.setMode('paused');
    await this.ignoreCursor(false);
    if (!current()) return 'overtaken';
    await this.place();
    if (!current()) return 'overtaken';
    if (!(await this.showOnTop(current))) return current() ? 'failed' : 'overtaken';
    return 'done';
  }

  async enterHidden(): Promise<void> {
    this.begin();
    this.stopTicker();
    this.setMode('hidden');
    await this.hideWindow();
  }

  private async hideWindow(): Promise<void> {
    try {
      await this.win.hide();
    } catch (error) {
      console.error(TAG, 'Hide error:', error);
    }
  }

  private async firstCheck(): Promise<void> {
    try {
      const status = await backendApi.getAppStatus();
      if (this.stopped) return;
      if (!status || typeof status !== 'object') throw new Error('no status');
      this.takeControls(status);
      let outcome: Outcome;
      if (status.is_recording && status.is_paused) {
        outcome = await this.enterPaused();
      } else if (status.is_recording) {
        this.setCounter(typeof status.duration_secs === 'number' ? status.duration_secs : 0);
        outcome = await this.enterRecording();
      } else {
        this.begin();
        this.setMode('hidden');
        outcome = 'failed';
      }
      if (outcome === 'failed') await this.hideWindow();
    } catch (error) {
      console.error(TAG, 'Status error:', error);
      await this.hideWindow();
    }
  }

  // The poll refreshes the mode and the time but does not overtake a
  // transition in progress: it never places the bar nor starts the ticker.
  private async pollStatus(): Promise<void> {
    let status;
    try {
      status = await backendApi.getAppStatus();
    } catch {
      return;
    }
    if (this.stopped || !status || typeof status !== 'object') return;
    this.takeControls(status);
    if (!status.is_recording) {
      await this.enterHidden();
      return;
    }
    const seen = this.generation;
    const current = () => seen === this.generation && !this.stopped;
    if (status.is_paused) {
      this.stopTicker();
      this.setMode('paused');
      await this.ignoreCursor(false);
    } else {
      if (typeof status.duration_secs === 'number') this.setCounter(status.duration_secs);
      this.setMode('recording');
      await this.ignoreCursor(!this.controls);
    }
    if (current()) await this.showOnTop(current);
  }

  private takeControls(status: AppStatus): void {
    const controls = status.global_keys === false;
    if (controls === this.controls) return;
    this.controls = controls;
    this.publish();
  }

  /** Sizes the window to the bar and puts it bottom-centre on its monitor. */
  async place(): Promise<void> {
    try {
      const area = await this.screenArea();
      const { x, y } = barPosition(area);
      await this.win.setSize(BAR_WIDTH, BAR_HEIGHT);
      await this.win.setPosition(x, y);
      await backendApi.setWindowCaptureVisibility(false);
    } catch (error) {
      console.error(`${TAG} Positioning error:`, error);
    }
  }

  private async screenArea(): Promise<LogicalArea> {
    try {
      const monitor = (await this.win.currentMonitor()) ?? (await primaryMonitor());
      if (monitor) return monitorArea(monitor, window.devicePixelRatio);
    } catch {
      // Fall through to the page's own idea of the screen.
    }
    return fallbackArea(window.screen?.availWidth, window.screen?.availHeight);
  }
}

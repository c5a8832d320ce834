// The editor's side of a recording: setup, prepare, countdown, start, pause,
// resume, stop (button, hotkeys, tray) and opening the finished session. The
// native commands do the recording and the window changes; this controller
// keeps the page's view of it consistent with the native state. It holds no
// React state: the editor passes in what it reads and the actions it calls.
import type { AppStatus, RecordingConfig, RecordingStopped } from '../../api/types';
import {
  COUNTDOWN_FROM,
  COUNTDOWN_STEP_MS,
  PROCESSING_TIMEOUT_MS,
  START_DELAY_MS,
  STATUS_POLL_MS,
  type EditorMode,
  type FlowPhase,
  type RecordingFlowDeps,
  type RecordingFlowView,
} from './flowDeps';
import { errorText, isRefusal, lastPathPart, PREPARED_RECORDING_CANCELLED } from './nativeAnswers';

export * from './flowDeps';

const ACTIVE: readonly FlowPhase[] = ['preparing', 'countdown', 'starting', 'recording'];

export class RecordingFlow<P> {
  private view: RecordingFlowView = { phase: 'idle', countdown: null, isProcessing: false, isStopping: false };
  private readonly listeners = new Set<() => void>();
  private status: AppStatus;
  /** Bumped whenever a started flow is given up, so its pending awaits stop there. */
  private run = 0;
  private previous: { project: P; mode: EditorMode } | null = null;
  private config: RecordingConfig | null = null;
  private sessionDir: string | null = null;
  private cancelRequested = false;
  private countdownTimer: ReturnType<typeof setInterval> | null = null;
  private startTimer: ReturnType<typeof setTimeout> | null = null;
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private veilTimer: ReturnType<typeof setTimeout> | null = null;
  /** Between "recording-stopping" and "recording-stopped": what the veil's time-out watches. */
  private awaitingStopped = false;

  constructor(private readonly deps: RecordingFlowDeps<P>) {
    this.status = deps.initialStatus;
    if (this.status.is_recording) this.enterRecording();
  }

  // ---- view -------------------------------------------------------------

  getView = (): RecordingFlowView => this.view;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The latest status, which the hotkeys act on. */
  getStatus(): AppStatus {
    return this.status;
  }

  /** A status record that reached the editor from elsewhere (start-up request). */
  adoptStatus(status: AppStatus): void {
    if (status === this.status) return;
    this.status = status;
    if (status.is_recording && this.view.phase === 'idle') this.enterRecording();
  }

  /** The editor is shown: polls run again when a recording is on. */
  attach(): void {
    this.syncPoll();
  }

  /** The editor goes away: no timer may outlive it. */
  detach(): void {
    this.run++;
    this.clearCountdown();
    this.clearPoll();
    this.clearVeilTimer();
  }

  private update(patch: Partial<RecordingFlowView>): void {
    this.view = { ...this.view, ...patch };
    this.syncPoll();
    for (const listener of [...this.listeners]) listener();
  }

  private setStatus(patch: Partial<AppStatus>): void {
    this.status = { ...this.status, ...patch };
    this.deps.setAppStatus(this.status);
  }

  // ---- the Record/Stop button ---------------------------------------------

  handleRecordClick = async (): Promise<void> => {
    try {
      if (this.status.is_recording || ACTIVE.includes(this.view.phase)) {
        await this.requestStop('button');
        return;
      }
      if (this.deps.hasScenes()) {
        this.deps.runSaveGuard({ type: 'new_project', startRecordingDirectly: true });
        return;
      }
      this.deps.openSetup();
    } catch (error) {
      console.error('Record click error:', error);
      this.deps.notify.error('An error occurred with the recording process.');
    }
  };

  // ---- starting -------------------------------------------------------------

  startRecordingFlow = async (): Promise<void> => {
    if (ACTIVE.includes(this.view.phase)) return;
    const run = ++this.run;
    this.previous = { project: this.deps.getProjectState(), mode: this.deps.getMode() };
    this.cancelRequested = false;
    this.sessionDir = null;
    this.setStatus({ is_recording: true, is_paused: false, duration_secs: 0 });
    this.update({ phase: 'preparing', countdown: null, isStopping: false });

    let config: RecordingConfig;
    try {
      config = this.deps.buildConfig();
      this.config = config;
      this.deps.stopAllWebcamStreams();
    } catch (error) {
      this.failStart(run, error);
      return;
    }

    let answer: unknown;
    try {
      answer = await this.deps.commands.prepareRecording(config);
    } catch (error) {
      if (run !== this.run) return;
      console.error('Failed to prepare recording:', error);
      this.deps.notify.error(`Failed to initialize: ${errorText(error)}`);
      // Nothing was emptied yet: the open project stays as it was.
      this.previous = null;
      this.setStatus({ is_recording: false, is_paused: false, duration_secs: 0 });
      this.update({ phase: 'idle', isStopping: false });
      if (isRefusal(error)) void this.followNativeStatus();
      return;
    }
    if (run !== this.run) return;
    this.sessionDir = typeof answer === 'string' ? answer : null;

    if (this.cancelRequested) {
      // Stop was asked for while preparing: cancel the prepared recording.
      await this.sendCancelStop();
      if (run === this.run) this.abandon();
      return;
    }

    this.deps.resetProjectForRecording();
    this.deps.setMode('record');
    this.runCountdown(run, config);
  };

  private runCountdown(run: number, config: RecordingConfig): void {
    let count = COUNTDOWN_FROM;
    this.update({ phase: 'countdown', countdown: count });
    this.deps.playChime('tick');
    this.countdownTimer = setInterval(() => {
      count -= 1;
      if (count > 0) {
        this.update({ countdown: count });
        this.deps.playChime('tick');
        return;
      }
      this.clearCountdown();
      this.update({ countdown: null });
      this.deps.playChime('start');
      this.startTimer = setTimeout(() => {
        this.startTimer = null;
        void this.start(run, config);
      }, START_DELAY_MS);
    }, COUNTDOWN_STEP_MS);
  }

  private async start(run: number, config: RecordingConfig): Promise<void> {
    if (run !== this.run) return;
    this.update({ phase: 'starting' });
    try {
      await this.deps.commands.startRecording(config);
    } catch (error) {
      if (run !== this.run) return;
      if (isRefusal(error)) {
        // Cancelled or started elsewhere: the native state decides.
        console.info('[Tavlet] start_recording refused:', errorText(error));
        const status = await this.readNativeStatus();
        if (run !== this.run) return;
        if (status?.is_recording) {
          this.setStatus(status);
          this.enterRecording();
        } else {
          this.abandon();
        }
        return;
      }
      this.failStart(run, error);
      return;
    }
    if (run !== this.run) return;
    this.enterRecording();
  }

  private failStart(run: number, error: unknown): void {
    if (run !== this.run) return;
    console.error('Record click error:', error);
    this.deps.notify.error('An error occurred with the recording process.');
    void this.hideRecordingWindows('Border/overlay hide error:');
    this.deps.restoreMainWindow?.().catch((e) => console.error('Window show/hide error:', e));
    this.abandon();
  }

  private enterRecording(): void {
    this.update({ phase: 'recording', countdown: null });
  }

  /** Gives up a flow that recorded nothing: the previous project and mode come back. */
  private abandon(): void {
    this.run++;
    this.clearCountdown();
    const previous = this.previous;
    this.previous = null;
    this.cancelRequested = false;
    if (previous) {
      this.deps.restoreProject(previous.project);
      this.deps.setMode(previous.mode);
    }
    this.setStatus({ is_recording: false, is_paused: false, duration_secs: 0 });
    this.update({ phase: 'idle', countdown: null, isStopping: false });
  }

  // ---- stopping ---------------------------------------------------------------

  /** The stop hotkey event "stop-recording-requested". */
  onStopRequested = (): void => {
    void this.requestStop('hotkey');
  };

  private async requestStop(source: 'button' | 'hotkey'): Promise<void> {
    const active = this.status.is_recording || ACTIVE.includes(this.view.phase);
    if (!active || this.view.isStopping) {
      if (source === 'hotkey') {
        console.log('[Tavlet] stop-recording-requested ignored (not recording or already stopping)');
      }
      return;
    }
    this.update({ isStopping: true });
    if (source === 'hotkey') console.log('[Tavlet] stop-recording-requested received from shortcut');

    const phase = this.view.phase;
    if (phase === 'preparing') {
      // The stop goes out once prepare has answered, so it cannot overtake it.
      this.cancelRequested = true;
      return;
    }
    if (phase === 'countdown') {
      this.clearCountdown();
      this.update({ countdown: null });
      const run = this.run;
      await this.sendCancelStop();
      if (run === this.run) this.abandon();
      return;
    }

    await this.hideRecordingWindows('Border/overlay hide error:');
    if (source === 'button') {
      this.deps.restoreMainWindow?.().catch((e) => console.error('Window show/hide error:', e));
    }
    const run = this.run;
    try {
      const answer = await this.deps.commands.stopRecording();
      if (answer === PREPARED_RECORDING_CANCELLED && run === this.run) this.abandon();
    } catch (error) {
      if (isRefusal(error)) {
        console.info('[Tavlet] stop_recording refused:', errorText(error));
        await this.afterStopRefused(run, error);
        return;
      }
      console.error('Stop recording error:', error);
      this.update({ isStopping: false });
    }
  }

  /** Stop of a prepared recording that has not started: any answer ends the flow. */
  private async sendCancelStop(): Promise<void> {
    try {
      const answer = await this.deps.commands.stopRecording();
      if (answer !== PREPARED_RECORDING_CANCELLED) console.info('[Tavlet] stop_recording answered:', answer);
    } catch (error) {
      if (!isRefusal(error)) console.error('Stop recording error:', error);
    }
  }

  private async afterStopRefused(run: number, error: unknown): Promise<void> {
    // "The recording is stopping": the native stop is under way and its events follow.
    if (errorText(error) === 'The recording is stopping') return;
    const status = await this.readNativeStatus();
    if (run !== this.run) return;
    if (status?.is_recording) {
      this.setStatus(status);
      this.update({ isStopping: false });
      return;
    }
    if (this.view.phase === 'starting') {
      // Start lost the race against a cancel: nothing was recorded.
      this.abandon();
      return;
    }
    this.update({ isStopping: false });
  }

  // ---- pause and resume ---------------------------------------------------------

  togglePauseResume = (): Promise<void> => this.toggle('Pause/resume error:');

  /** The pause hotkey event "toggle-pause-requested". */
  onTogglePauseRequested = (): void => {
    void this.toggle('F9 toggle pause error:');
  };

  private async toggle(errorLine: string): Promise<void> {
    if (!this.status.is_recording) return;
    const paused = this.status.is_paused;
    try {
      if (paused) await this.deps.commands.resumeRecording();
      else await this.deps.commands.pauseRecording();
      this.setStatus({ is_paused: !paused });
    } catch (error) {
      if (isRefusal(error)) {
        console.info('[Tavlet] pause/resume refused:', errorText(error));
        await this.followNativeStatus();
        return;
      }
      console.error(errorLine, error);
    }
  }

  // ---- native events -------------------------------------------------------------

  onRecordingStopping = (): void => {
    this.awaitingStopped = true;
    this.clearCountdown();
    this.setStatus({ is_recording: false, is_paused: false });
    this.update({ phase: 'processing', isProcessing: true, countdown: null });
  };

  onRecordingStopped = async (payload: RecordingStopped | null | undefined): Promise<void> => {
    this.awaitingStopped = false;
    this.clearVeilTimer();
    this.run++;
    this.clearCountdown();
    this.previous = null;
    await this.hideRecordingWindows('Failed to hide windows on stop');
    const folder = payload?.session_dir || undefined;
    const video = payload?.video_path || '';
    this.setStatus({ is_recording: false, is_paused: false });
    this.update({ phase: 'processing', isStopping: false, isProcessing: true, countdown: null });
    console.log('[Tavlet] Automatic session recorded video load ->', folder);
    try {
      await this.deps.loadRecordedSession(folder, 'record', video || undefined);
      this.update({ isProcessing: false });
      if (folder) this.setIdentityFor(folder);
    } catch (error) {
      console.error('recording-stopped event error:', error);
    } finally {
      this.update({ phase: 'idle', isProcessing: false });
      this.deps.setMode('edit');
    }
  };

  private setIdentityFor(folder: string): void {
    const now = this.deps.now?.() ?? Date.now();
    this.deps.setRecordedProjectIdentity({
      projectName: this.deps.getProjectNameField().trim() || lastPathPart(folder) || 'Recording',
      projectId: `proj_${now}`,
      projectPath: `${folder}/project.tavletproj`,
      saveStatus: 'saved',
    });
  }

  // ---- status polls and the processing veil's time-out ----------------------------------

  private syncPoll(): void {
    const wanted = ACTIVE.includes(this.view.phase) || this.view.isProcessing;
    if (wanted && !this.pollTimer) {
      this.pollTimer = setInterval(() => void this.poll(), STATUS_POLL_MS);
    } else if (!wanted && this.pollTimer) {
      this.clearPoll();
    }
  }

  private async poll(): Promise<void> {
    let status: AppStatus | null = null;
    try {
      status = await this.deps.commands.getAppStatus();
    } catch (error) {
      console.error('[Tavlet] Status poll failed:', error);
    }
    if (status?.is_recording) {
      if (this.view.phase !== 'processing') this.setStatus(status);
      this.clearVeilTimer();
      return;
    }
    // Nothing records natively: the stopped event should be on its way.
    if (this.awaitingStopped && !this.veilTimer) {
      this.veilTimer = setTimeout(() => this.onVeilTimeout(), PROCESSING_TIMEOUT_MS);
    }
  }

  private onVeilTimeout(): void {
    this.veilTimer = null;
    if (!this.awaitingStopped) return;
    this.awaitingStopped = false;
    const folder = this.sessionDir;
    console.error('[Tavlet] "recording-stopped" did not arrive; lifting the processing veil. Session:', folder);
    this.update({ phase: 'idle', isProcessing: false, isStopping: false });
    if (folder) {
      this.deps.notify.error(`The recording could not be finished. Its files are in ${folder}`, {
        label: 'Open Session',
        onClick: () => void this.onRecordingStopped({ session_dir: folder, video_path: '', duration_secs: 0 }),
      });
    } else {
      this.deps.notify.error('The recording could not be finished.');
    }
  }

  private async readNativeStatus(): Promise<AppStatus | null> {
    try {
      return await this.deps.commands.getAppStatus();
    } catch (error) {
      console.error('[Tavlet] Status request failed:', error);
      return null;
    }
  }

  /** After a refusal: a native status that says recording replaces the page's. */
  private async followNativeStatus(): Promise<void> {
    const status = await this.readNativeStatus();
    if (status?.is_recording) this.setStatus(status);
  }

  private async hideRecordingWindows(errorLine: string): Promise<void> {
    if (!this.deps.hideRecordingWindows) return;
    try {
      await this.deps.hideRecordingWindows();
    } catch (error) {
      console.error(errorLine, error);
    }
  }

  private clearCountdown(): void {
    if (this.countdownTimer) clearInterval(this.countdownTimer);
    if (this.startTimer) clearTimeout(this.startTimer);
    this.countdownTimer = null;
    this.startTimer = null;
  }

  private clearPoll(): void {
    if (this.pollTimer) clearInterval(this.pollTimer);
    this.pollTimer = null;
  }

  private clearVeilTimer(): void {
    if (this.veilTimer) clearTimeout(this.veilTimer);
    this.veilTimer = null;
  }
}

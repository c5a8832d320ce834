// The editor's side of a recording: setup, prepare, countdown, start, pause,
// resume, stop (button, hotkeys, tray, closing the window) and opening the
// finished session. The native commands do the recording and the window
// changes; this controller keeps the page's view of it consistent with the
// native state. It holds no React state: the editor passes in what it reads
// and the actions it calls.
import type { AppStatus, FinishingStatus, MixingStatus, RecordingConfig, RecordingStopped, SessionFinished, SessionMixing } from '../../api/types';
import {
  COUNTDOWN_FROM,
  COUNTDOWN_STEP_MS,
  PROCESSING_TIMEOUT_MS,
  START_DELAY_MS,
  STATUS_POLL_MS,
  STOP_UNDER_WAY,
  type EditorMode,
  type FlowPhase,
  type MissingMicrophone,
  type RecordingFlowDeps,
  type RecordingFlowView,
} from './flowDeps';
import { errorText, isRefusal, lastPathPart, PREPARED_RECORDING_CANCELLED } from './nativeAnswers';

export * from './flowDeps';

const ACTIVE: readonly FlowPhase[] = ['preparing', 'countdown', 'starting', 'recording'];
/** Before the start: a stop here cancels, and nothing is recorded. */
const CANCELLABLE: readonly FlowPhase[] = ['preparing', 'countdown'];

const IDLE_VIEW: RecordingFlowView = {
  phase: 'idle',
  countdown: null,
  isProcessing: false,
  isStopping: false,
  missingMic: null,
  finishing: null,
  quitWhenFinished: false,
  confirmQuit: false,
};

type StopSource = 'button' | 'hotkey' | 'key' | 'close';

/** One key per folder however it is written. */
const folderKey = (folder: string) => folder.replace(/\\/g, '/').replace(/\/+$/, '');

/** What the veil shows for the mixes a close waits for: the least advanced of them. */
function mixFinishing(mixes: Iterable<MixingStatus>): FinishingStatus | null {
  let shown: FinishingStatus | null = null;
  for (const mix of mixes) {
    const progress = typeof mix.progress === 'number' && Number.isFinite(mix.progress) ? mix.progress : null;
    const elapsed = Number.isFinite(mix.elapsed_secs) ? mix.elapsed_secs : 0;
    if (!shown) {
      shown = { step: 'mix', elapsed_secs: elapsed, progress };
      continue;
    }
    shown.elapsed_secs = Math.max(shown.elapsed_secs, elapsed);
    if (progress === null || (shown.progress !== null && progress < shown.progress)) shown.progress = progress;
  }
  return shown;
}

export class RecordingFlow<P> {
  private view: RecordingFlowView = IDLE_VIEW;
  private readonly listeners = new Set<() => void>();
  private status: AppStatus;
  /** Bumped whenever a started flow is given up, so its pending awaits stop there. */
  private run = 0;
  private previous: { project: P; mode: EditorMode } | null = null;
  private sessionDir: string | null = null;
  /** The open session folder the take of this flow joins when it is finished; null for a new project. */
  private appendTo: string | null = null;
  private cancelRequested = false;
  /** The window was closed: after a cancel the editor closes, after a finished recording the program quits. */
  private closing = false;
  private missingAnswer: ((goOn: boolean) => void) | null = null;
  private countdownTimer: ReturnType<typeof setInterval> | null = null;
  private startTimer: ReturnType<typeof setTimeout> | null = null;
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private veilTimer: ReturnType<typeof setTimeout> | null = null;
  /** Between "recording-stopping" and "recording-stopped": what the veil waits for. */
  private awaitingStopped = false;
  /** While quitting: the folders whose mixed video is made ("session-finished"), and who waits for one. */
  private readonly mixedFolders = new Set<string>();
  private mixWaiter: { folder: string; done: () => void } | null = null;
  /** The mixed videos being made natively, by folder key: closing the window waits for them. */
  private mixing = new Map<string, MixingStatus>();
  private adoptedMixing: unknown = undefined;

  constructor(private readonly deps: RecordingFlowDeps<P>) {
    this.status = deps.initialStatus;
    this.adoptMixing(this.status.mixing);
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
    this.adoptMixing(status.mixing);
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
    this.missingAnswer = null;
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
      // Behind the processing veil nothing starts, whatever reaches the button.
      if (this.view.phase === 'processing' || this.view.isProcessing) return;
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

  startRecordingFlow = (): Promise<void> => this.beginFlow(null);

  /**
   * "Append Recording": the same flow, straight away (no save-changes
   * question, no setup), keeping the open project; the finished take is
   * joined onto its session folder.
   */
  startAppendRecording = async (): Promise<void> => {
    const target = this.deps.appendTarget?.() ?? '';
    if (!target || !this.deps.appendRecordedSession) return;
    await this.beginFlow(target);
  };

  private async beginFlow(appendTo: string | null): Promise<void> {
    if (this.view.phase !== 'idle' || this.view.isProcessing) return;
    const run = ++this.run;
    this.appendTo = appendTo;
    // The open project stays as it is until the recording has started; this
    // copy puts it back whole should anything after the start give it up.
    this.previous = { project: this.deps.getProjectState(), mode: this.deps.getMode() };
    this.cancelRequested = false;
    this.sessionDir = null;
    this.setStatus({ is_recording: true, is_paused: false, duration_secs: 0 });
    this.update({ ...IDLE_VIEW, phase: 'preparing' });

    let config: RecordingConfig;
    try {
      config = this.deps.buildConfig();
      this.deps.stopAllWebcamStreams();
    } catch (error) {
      this.failStart(run, error);
      return;
    }

    const missing = await this.missingMicrophone(config);
    if (run !== this.run) return;
    if (missing) {
      const goOn = await this.askMissingMicrophone(missing);
      if (run !== this.run) return;
      if (!goOn || this.cancelRequested) {
        const backToSetup = !this.cancelRequested && this.appendTo === null;
        this.abandon();
        if (backToSetup) this.deps.openSetup();
        return;
      }
    }
    if (this.cancelRequested) {
      this.abandon();
      return;
    }

    let answer: unknown;
    try {
      answer = await this.deps.commands.prepareRecording(config);
    } catch (error) {
      if (run !== this.run) return;
      console.error('Failed to prepare recording:', error);
      this.deps.notify.error(`Failed to initialize: ${errorText(error)}`);
      this.abandon();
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

    this.deps.setMode('record');
    this.runCountdown(run, config);
  }

  /** The chosen microphone when the native list no longer has it; null when it is there or cannot be told. */
  private async missingMicrophone(config: RecordingConfig): Promise<MissingMicrophone | null> {
    const wanted = config.mic_device_id;
    if (!wanted || wanted === 'default_mic') return null;
    let devices: unknown;
    try {
      devices = await this.deps.commands.getAudioInputDevices();
    } catch (error) {
      console.warn('[Tavlet] Microphone list before recording failed:', error);
      return null;
    }
    if (!Array.isArray(devices)) return null;
    // The native side finds the microphone by its name (or one occurring within it), or by its listed id.
    const real = devices.filter((d) => d && typeof d.name === 'string' && d.id !== 'default_mic');
    const present = real.some((d) => d.id === wanted || d.name === wanted || (d.name !== '' && wanted.includes(d.name)));
    if (present) return null;
    this.deps.setAudioDevices?.(devices);
    return { chosen: wanted, fallback: real.find((d) => d.is_default)?.name ?? null };
  }

  private askMissingMicrophone(missing: MissingMicrophone): Promise<boolean> {
    return new Promise((resolve) => {
      this.missingAnswer = resolve;
      this.update({ missingMic: missing });
    });
  }

  /** The answer to the missing-microphone question: record with the fallback, or go back to the setup. */
  answerMissingMicrophone = (goOn: boolean): void => {
    const answer = this.missingAnswer;
    this.missingAnswer = null;
    this.update({ missingMic: null });
    answer?.(goOn);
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
          this.recordingStarted();
        } else {
          this.abandon();
        }
        return;
      }
      this.failStart(run, error);
      return;
    }
    if (run !== this.run) return;
    this.recordingStarted();
  }

  /** The recording runs: only now is the open project replaced by the new one. */
  private recordingStarted(): void {
    this.previous = null;
    // A take to append keeps the open project; it is joined onto it when finished.
    if (this.appendTo === null) this.deps.resetProjectForRecording();
    this.enterRecording();
  }

  private failStart(run: number, error: unknown): void {
    if (run !== this.run) return;
    console.error('Record click error:', error);
    void this.hideRecordingWindows('Border/overlay hide error:');
    // The editor comes back first, so the error is seen.
    this.deps.restoreMainWindow?.().catch((e) => console.error('Window show/hide error:', e));
    this.deps.notify.error('An error occurred with the recording process.');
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
    this.appendTo = null;
    this.cancelRequested = false;
    this.missingAnswer = null;
    if (previous) {
      this.deps.restoreProject(previous.project);
      this.deps.setMode(previous.mode);
    }
    this.setStatus({ is_recording: false, is_paused: false, duration_secs: 0 });
    const closing = this.closing;
    this.closing = false;
    this.update({ ...IDLE_VIEW });
    // Closed before anything was recorded: the editor's ordinary close follows, its guard included.
    if (closing) this.deps.closeEditor?.();
  }

  // ---- stopping and cancelling -----------------------------------------------------

  /** The stop hotkey event "stop-recording-requested". */
  onStopRequested = (): void => {
    void this.requestStop('hotkey');
  };

  /** Escape, F10 or Ctrl+Esc in the page: cancels before the start. True when it did. */
  onCancelKey = (): boolean => {
    if (!CANCELLABLE.includes(this.view.phase)) return false;
    void this.requestStop('key');
    return true;
  };

  private async requestStop(source: StopSource): Promise<void> {
    const active = this.status.is_recording || ACTIVE.includes(this.view.phase);
    const underWay = this.view.isStopping || this.view.phase === 'processing';
    if (!active || underWay) {
      if (source === 'hotkey') {
        console.log('[Tavlet] stop-recording-requested ignored (not recording or already stopping)');
      }
      // A second Stop changes nothing, but the user sees the first one is being acted on.
      if (underWay && (source === 'button' || source === 'hotkey')) {
        (this.deps.notify.info ?? this.deps.notify.error)(STOP_UNDER_WAY);
      }
      return;
    }
    this.update({ isStopping: true });
    if (source === 'hotkey') console.log('[Tavlet] stop-recording-requested received from shortcut');

    const phase = this.view.phase;
    if (phase === 'preparing') {
      // The stop goes out once prepare has answered, so it cannot overtake it.
      this.cancelRequested = true;
      if (this.missingAnswer) this.answerMissingMicrophone(false);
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

  // ---- closing the window ---------------------------------------------------------

  /**
   * The window is asked to close. True when the flow takes the close over:
   * before the start the recording is cancelled and the editor's own close
   * follows; a recording is stopped and finished, then the program quits; a
   * second close while finishing asks whether to quit at once.
   */
  onCloseRequested = (): boolean => {
    const phase = this.view.phase;
    if (phase === 'quitting') {
      this.update({ confirmQuit: true });
      return true;
    }
    if (phase === 'idle' && !this.status.is_recording && !this.view.isProcessing) {
      if (this.mixing.size === 0) return false;
      this.waitForMixesThenClose();
      return true;
    }
    if (this.view.quitWhenFinished || this.closing) {
      this.update({ confirmQuit: true });
      return true;
    }
    this.closing = true;
    if (CANCELLABLE.includes(phase)) {
      void this.requestStop('close');
      return true;
    }
    this.update({ quitWhenFinished: true });
    if (phase !== 'processing' && !this.view.isStopping) void this.requestStop('close');
    return true;
  };

  /**
   * Closed while a session's mixed video is being made: ending now would
   * leave the take without its sound, so the veil waits for the mix (with its
   * progress), then the editor's own close follows, its guard included.
   */
  private waitForMixesThenClose(): void {
    console.info('[Tavlet] Waiting for the mixed videos before closing:', [...this.mixing.keys()]);
    this.update({
      phase: 'quitting',
      isProcessing: true,
      quitWhenFinished: true,
      confirmQuit: false,
      finishing: mixFinishing(this.mixing.values()),
    });
  }

  private async closeAfterMixes(): Promise<void> {
    if (this.view.phase !== 'quitting' || this.mixing.size > 0) return;
    // The editor swaps the mixed video in on the same event; written after that.
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (this.view.phase !== 'quitting') return;
    // Written as autosave would have written it (the mixed video swapped in
    // included); a save that fails leaves it unsaved, and the guard asks.
    if (this.deps.hasScenes()) await this.saveBeforeQuitting('the open project');
    this.update({ ...IDLE_VIEW });
    this.deps.closeEditor?.();
  }

  /**
   * The editor's status record keeps the list of its last native answer
   * while other fields change: only a list not seen before is news.
   */
  private adoptMixing(list: unknown): void {
    if (list === this.adoptedMixing) return;
    this.adoptedMixing = list;
    this.noteMixing(list);
  }

  /** A native list of the mixes under way replaces what the page knew. */
  private noteMixing(list: unknown): void {
    if (!Array.isArray(list)) return;
    const next = new Map<string, MixingStatus>();
    for (const mix of list as MixingStatus[]) {
      if (mix && typeof mix.session_dir === 'string' && mix.session_dir) next.set(folderKey(mix.session_dir), mix);
    }
    this.mixing = next;
  }

  onSessionMixing = (payload: SessionMixing | null | undefined): void => {
    const folder = payload?.session_dir;
    if (typeof folder !== 'string' || folder === '') return;
    const key = folderKey(folder);
    if (!this.mixing.has(key)) this.mixing.set(key, { session_dir: folder, elapsed_secs: 0, progress: null });
  };

  /** The answer to "quit at once?": the program ends now, or goes on finishing. */
  answerQuitNow = (quitNow: boolean): void => {
    this.update({ confirmQuit: false });
    if (quitNow) void this.quit();
  };

  private async quit(): Promise<void> {
    try {
      await this.deps.quitApp?.();
    } catch (error) {
      console.error('[Tavlet] Quit failed:', error);
    }
  }

  // ---- pause and resume ---------------------------------------------------------

  togglePauseResume = (): Promise<void> => this.toggle('Pause/resume error:');

  /** The pause hotkey event "toggle-pause-requested". */
  onTogglePauseRequested = (): void => {
    void this.toggle('F9 toggle pause error:');
  };

  /** "recording-paused" / "recording-resumed" from elsewhere (the tray, the recorder bar). */
  onPausedChanged = (paused: boolean): void => {
    if (this.view.phase !== 'recording' || this.status.is_paused === paused) return;
    this.setStatus({ is_paused: paused });
  };

  private async toggle(errorLine: string): Promise<void> {
    if (!this.status.is_recording || this.view.phase !== 'recording' || this.view.isStopping) return;
    const paused = this.status.is_paused;
    try {
      await this.sendPause(!paused);
    } catch (error) {
      const text = errorText(error);
      // The page's pause state was stale (the tray changed it): the key still toggles the real state.
      const stale = (text === 'The recording is already paused' && !paused) || (text === 'The recording is not paused' && paused);
      if (stale) {
        this.setStatus({ is_paused: !paused });
        try {
          await this.sendPause(paused);
          return;
        } catch (again) {
          error = again;
        }
      }
      if (isRefusal(error)) {
        console.info('[Tavlet] pause/resume refused:', errorText(error));
        await this.followNativeStatus();
        return;
      }
      console.error(errorLine, error);
    }
  }

  private async sendPause(pause: boolean): Promise<void> {
    if (pause) await this.deps.commands.pauseRecording();
    else await this.deps.commands.resumeRecording();
    this.setStatus({ is_paused: pause });
  }

  // ---- native events -------------------------------------------------------------

  onRecordingStopping = (): void => {
    this.awaitingStopped = true;
    this.clearCountdown();
    this.setStatus({ is_recording: false, is_paused: false });
    this.update({ phase: 'processing', isProcessing: true, countdown: null });
  };

  onRecordingStopped = async (payload: RecordingStopped | null | undefined): Promise<void> => {
    const folder = payload?.session_dir || undefined;
    const video = payload?.video_path || '';
    // Its mixed video is made next: a close before that waits for it.
    if (folder) this.onSessionMixing({ session_dir: folder });
    // The program stopped or finished this recording other than asked (the
    // disk filled up, say): the user is told why, whatever opens next.
    if (typeof payload?.notice === 'string' && payload.notice) {
      this.deps.notify.error(payload.notice, { label: 'OK', onClick: () => undefined });
    }
    const expected = this.awaitingStopped || this.view.phase !== 'idle' || this.view.isProcessing;
    this.awaitingStopped = false;
    this.clearVeilTimer();
    if (!expected && this.deps.hasScenes()) {
      // Late, after the veil gave up: the project open now is not replaced.
      console.info('[Tavlet] A finished recording arrived while another project is open:', folder);
      if (folder) {
        const open = () => void this.openFinished(folder, video);
        (this.deps.notify.info ?? this.deps.notify.error)(`The recording is ready: ${folder}`, { label: 'Open', onClick: open });
      }
      return;
    }
    await this.openFinished(folder, video);
  };

  private async openFinished(folder: string | undefined, video: string): Promise<void> {
    this.run++;
    this.clearCountdown();
    this.previous = null;
    await this.hideRecordingWindows('Failed to hide windows on stop');
    this.setStatus({ is_recording: false, is_paused: false });
    this.update({ phase: 'processing', isStopping: false, isProcessing: true, countdown: null });
    console.log('[Tavlet] Automatic session recorded video load ->', folder);
    const appendTo = this.appendTo;
    this.appendTo = null;
    let opened = false;
    try {
      if (appendTo && folder && (await this.appendTake(appendTo, folder))) {
        opened = true;
      } else {
        await this.deps.loadRecordedSession(folder, 'record', video || undefined);
        if (folder) this.setIdentityFor(folder);
        opened = true;
      }
    } catch (error) {
      console.error('recording-stopped event error:', error);
    }
    const quitting = this.view.quitWhenFinished;
    if (quitting) {
      // The window was closed during the recording: its project is written before the program ends.
      if (opened && folder) await this.saveBeforeQuitting(folder);
      if (folder) {
        // The video with its sound is made after the session opens: ending the
        // program earlier would leave the take without it. The veil stays.
        await this.mixedVideoOf(folder);
        // The editor swaps the mixed video in on the same event; written after that.
        await new Promise((resolve) => setTimeout(resolve, 0));
        if (opened) await this.saveBeforeQuitting(folder);
      }
      this.closing = false;
      await this.quit();
      return;
    }
    this.update({ ...IDLE_VIEW });
    this.deps.setMode('edit');
  }

  /** Joins the take onto the open project's folder; false (the take then opens alone) when that failed. */
  private async appendTake(target: string, folder: string): Promise<boolean> {
    try {
      await this.deps.appendRecordedSession?.(target, folder);
      return true;
    } catch (error) {
      console.error('Failed to append recorded session on disk:', error);
      this.deps.notify.error(`Failed to append scene: ${errorText(error)}`);
      return false;
    }
  }

  private async saveBeforeQuitting(folder: string): Promise<void> {
    const saved = await this.deps.saveProject?.().catch((error) => {
      console.error('[Tavlet] Saving the finished recording failed:', error);
      return false;
    });
    if (saved === false) console.error('[Tavlet] The finished recording was not saved before quitting:', folder);
  }

  /** Resolves once "session-finished" has named `folder` (at once when it already has). */
  private mixedVideoOf(folder: string): Promise<void> {
    if (this.mixedFolders.delete(folder)) return Promise.resolve();
    console.info('[Tavlet] Waiting for the mixed video before quitting:', folder);
    this.update({ finishing: null });
    return new Promise((resolve) => {
      this.mixWaiter = { folder, done: resolve };
    });
  }

  onSessionFinished = (payload: SessionFinished | null | undefined): void => {
    const folder = payload?.session_dir;
    if (typeof folder !== 'string' || folder === '') return;
    this.mixing.delete(folderKey(folder));
    // The mixed video could not be made (the disk is full): the user is told what to do.
    if (typeof payload?.notice === 'string' && payload.notice) {
      this.deps.notify.error(payload.notice, { label: 'OK', onClick: () => undefined });
    }
    if (this.view.phase === 'quitting') void this.closeAfterMixes();
    if (this.mixWaiter?.folder === folder) {
      const waiter = this.mixWaiter;
      this.mixWaiter = null;
      waiter.done();
    } else if (this.view.quitWhenFinished) {
      // Only a quitting program waits for one; it may arrive before the session is open.
      this.mixedFolders.add(folder);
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

  // ---- status polls and the processing veil ----------------------------------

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
      if (this.view.phase === 'recording') this.setStatus(status);
      this.clearVeilTimer();
      return;
    }
    if (status) this.followMixes(status);
    if (!this.awaitingStopped) return;
    const finishing = status?.recording_phase === 'stopping' || Boolean(status?.finishing);
    if (finishing) {
      // The native side is still working on it: the veil waits as long as it does.
      this.clearVeilTimer();
      this.update({ finishing: status?.finishing ?? null });
      return;
    }
    // Nothing is being finished natively: the stopped event should be on its way.
    if (!this.veilTimer) this.veilTimer = setTimeout(() => this.onVeilTimeout(), PROCESSING_TIMEOUT_MS);
  }

  /** The mixes a quitting window waits for, as the native side reports them. */
  private followMixes(status: AppStatus): void {
    if (!Array.isArray(status.mixing)) return;
    this.noteMixing(status.mixing);
    const waiter = this.mixWaiter;
    if (waiter) {
      const mix = this.mixing.get(folderKey(waiter.folder));
      if (mix) {
        this.update({ finishing: mixFinishing([mix]) });
      } else {
        // Not being made any more (its event was missed): nothing left to wait for.
        this.mixWaiter = null;
        waiter.done();
      }
    }
    if (this.view.phase === 'quitting') {
      this.update({ finishing: mixFinishing(this.mixing.values()) });
      void this.closeAfterMixes();
    }
  }

  private onVeilTimeout(): void {
    this.veilTimer = null;
    if (!this.awaitingStopped) return;
    this.awaitingStopped = false;
    const folder = this.sessionDir;
    console.error('[Tavlet] "recording-stopped" did not arrive; lifting the processing veil. Session:', folder);
    if (this.view.quitWhenFinished) {
      void this.quit();
      return;
    }
    this.update({ ...IDLE_VIEW });
    if (folder) {
      this.deps.notify.error(`The recording could not be finished. Its files are in ${folder}`, {
        label: 'Open Session',
        onClick: () => void this.openFinished(folder, ''),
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

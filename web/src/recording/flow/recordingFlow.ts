// The editor's side of a recording: setup, prepare, countdown, start, pause,
// resume, stop (button, hotkeys, tray, closing the window) and opening the
// finished session. The native commands do the recording and the window
// changes; this controller keeps the page's view of it consistent with the
// native state. It holds no React state: the editor passes in what it reads
// and the actions it calls. What it does is the machine in flowMachine.ts:
// each call here is an event through its transition, whose effects run here.
import type { AppStatus, RecordingStopped, SessionFinished, SessionMixing } from '../../api/types';
import type { RecordingFlowDeps, RecordingFlowView } from './flowDeps';
import { FlowEffects } from './flowEffects';
import type { FlowEvent, FlowState } from './flowMachine';
import { takesClose } from './flowStop';
import { transition } from './flowTransition';
import { sameView, shownPhase, viewOf } from './flowView';

export * from './flowDeps';

export class RecordingFlow<P> {
  private state: FlowState<P>;
  private view: RecordingFlowView;
  private readonly listeners = new Set<() => void>();
  private readonly effects: FlowEffects<P>;
  private readonly queue: FlowEvent<P>[] = [];
  private draining = false;
  private attached = false;
  /** The editor's record keeps its last native list of mixes while other fields change: only a new list is news. */
  private adoptedMixing: unknown;
  /** Callers waiting for the state to satisfy a test, checked after every event. */
  private waiters: { done: (state: FlowState<P>) => boolean; resolve: () => void }[] = [];

  constructor(private readonly deps: RecordingFlowDeps<P>) {
    const status = deps.initialStatus;
    this.adoptedMixing = status.mixing;
    const blank: FlowState<P> = { run: 0, status, mixes: {}, phase: { name: 'idle' } };
    this.state = transition(blank, { type: 'adopt', status, mixing: status.mixing }).state;
    this.view = viewOf(this.state);
    this.effects = new FlowEffects(deps, this.dispatch);
  }

  // ---- view -------------------------------------------------------------

  getView = (): RecordingFlowView => this.view;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The latest status, which the hotkeys act on. */
  getStatus(): AppStatus {
    return this.state.status;
  }

  /** A status record that reached the editor from elsewhere (start-up request). */
  adoptStatus(status: AppStatus): void {
    if (status === this.state.status) return;
    const news = status.mixing !== this.adoptedMixing;
    this.adoptedMixing = status.mixing;
    void this.dispatch({ type: 'adopt', status, mixing: news ? status.mixing : undefined });
  }

  /** The editor is shown: polls run again when a recording is on. */
  attach(): void {
    this.attached = true;
    this.effects.setPolling(shownPhase(this.state.phase) !== 'idle');
  }

  /** The editor goes away: no timer may outlive it. */
  detach(): void {
    this.attached = false;
    this.effects.setPolling(false);
    void this.dispatch({ type: 'detach' });
  }

  /**
   * Takes `event` through the transition and runs its effects; events those
   * effects raise at once wait their turn. Resolves when the native commands
   * started on the way have answered and their answers have gone through too.
   */
  private dispatch = (event: FlowEvent<P>): Promise<void> => {
    this.queue.push(event);
    if (this.draining) return Promise.resolve();
    this.draining = true;
    const tasks: Promise<void>[] = [];
    try {
      for (let next = this.queue.shift(); next; next = this.queue.shift()) {
        const step = transition(this.state, next);
        this.state = step.state;
        this.publish();
        for (const effect of step.effects) {
          const task = this.effects.run(effect);
          if (task) tasks.push(task);
        }
      }
    } finally {
      this.draining = false;
      this.queue.length = 0;
    }
    return Promise.all(tasks).then(() => undefined);
  };

  private publish(): void {
    if (this.attached) this.effects.setPolling(shownPhase(this.state.phase) !== 'idle');
    const waiting = this.waiters;
    this.waiters = waiting.filter((w) => !w.done(this.state));
    for (const w of waiting) if (!this.waiters.includes(w)) w.resolve();
    const view = viewOf(this.state);
    if (sameView(view, this.view)) return;
    this.view = view;
    for (const listener of [...this.listeners]) listener();
  }

  /** Resolves once the state passes `done`. */
  private until(done: (state: FlowState<P>) => boolean): Promise<void> {
    if (done(this.state)) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push({ done, resolve }));
  }

  // ---- the editor's controls -------------------------------------------------

  /** The Record/Stop button. */
  handleRecordClick = async (): Promise<void> => {
    try {
      await this.dispatch({ type: 'record', hasScenes: this.deps.hasScenes() });
    } catch (error) {
      console.error('Record click error:', error);
      this.deps.notify.error('An error occurred with the recording process.');
    }
  };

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

  /** Resolves once the flow has left its preparation: counting down, or given up. */
  private async beginFlow(appendTo: string | null): Promise<void> {
    if (this.state.phase.name !== 'idle') return;
    // The open project stays as it is until the recording has started; this
    // copy puts it back whole should anything after the start give it up.
    const previous = { project: this.deps.getProjectState(), mode: this.deps.getMode() };
    const run = this.state.run + 1;
    void this.dispatch({ type: 'begin', appendTo, previous });
    await this.until((s) => s.run !== run || shownPhase(s.phase) !== 'preparing');
  }

  /** The answer to the missing-microphone question: record with the fallback, or go back to the setup. */
  answerMissingMicrophone = (goOn: boolean): void => {
    void this.dispatch({ type: 'answerMicrophone', goOn });
  };

  /** The stop hotkey event "stop-recording-requested". */
  onStopRequested = (): void => {
    void this.dispatch({ type: 'stop', source: 'hotkey' });
  };

  /** Escape, F10 or Ctrl+Esc in the page: cancels before the start. True when it did. */
  onCancelKey = (): boolean => {
    const shown = shownPhase(this.state.phase);
    if (shown !== 'preparing' && shown !== 'countdown') return false;
    void this.dispatch({ type: 'stop', source: 'key' });
    return true;
  };

  /** The window is asked to close. True when the flow takes the close over. */
  onCloseRequested = (): boolean => {
    const taken = takesClose(this.state);
    void this.dispatch({ type: 'close' });
    return taken;
  };

  /** The answer to "quit at once?": the program ends now, or goes on finishing. */
  answerQuitNow = (quitNow: boolean): void => {
    void this.dispatch({ type: 'answerQuit', quitNow });
  };

  togglePauseResume = (): Promise<void> => this.dispatch({ type: 'togglePause', errorLine: 'Pause/resume error:' });

  /** The pause hotkey event "toggle-pause-requested". */
  onTogglePauseRequested = (): void => {
    void this.dispatch({ type: 'togglePause', errorLine: 'F9 toggle pause error:' });
  };

  // ---- native events -------------------------------------------------------------

  /** "recording-paused" / "recording-resumed" from elsewhere (the tray, the recorder bar). */
  onPausedChanged = (paused: boolean): void => {
    void this.dispatch({ type: 'pausedChanged', paused });
  };

  onRecordingStopping = (): void => {
    void this.dispatch({ type: 'stopping' });
  };

  onRecordingStopped = (payload: RecordingStopped | null | undefined): Promise<void> =>
    this.dispatch({ type: 'stopped', payload, hasScenes: this.deps.hasScenes() });

  onSessionMixing = (payload: SessionMixing | null | undefined): void => {
    void this.dispatch({ type: 'sessionMixing', folder: payload?.session_dir });
  };

  onSessionFinished = (payload: SessionFinished | null | undefined): void => {
    void this.dispatch({ type: 'sessionFinished', payload });
  };
}

// The native work behind the flow's effects. Each call answers with the
// event the flow takes next; errors become events or log lines, never throws.
import type { AppStatus } from '../../api/types';
import type { RecordingFlowDeps } from './flowDeps';
import type { Effect, FlowEvent } from './flowMachine';
import { errorText, isRefusal, lastPathPart, PREPARED_RECORDING_CANCELLED } from './nativeAnswers';

type Dispatch<P> = (event: FlowEvent<P>) => Promise<void>;
type Of<P, K extends Effect<P>['kind']> = Extract<Effect<P>, { kind: K }>;

export class FlowCommands<P> {
  constructor(
    private readonly deps: RecordingFlowDeps<P>,
    private readonly dispatch: Dispatch<P>,
  ) {}

  async listMicrophones({ run }: Of<P, 'listMicrophones'>): Promise<void> {
    let devices: unknown = null;
    try {
      devices = await this.deps.commands.getAudioInputDevices();
    } catch (error) {
      console.warn('[Tavlet] Microphone list before recording failed:', error);
    }
    await this.dispatch({ type: 'micListed', run, devices });
  }

  /** Sends a command; its answer or its error goes through the flow as the event made of it. */
  private async answer(
    send: () => Promise<unknown>,
    answered: (answer: unknown) => FlowEvent<P>,
    failed: (error: unknown) => FlowEvent<P>,
  ): Promise<void> {
    let event: FlowEvent<P>;
    try {
      event = answered(await send());
    } catch (error) {
      event = failed(error);
    }
    await this.dispatch(event);
  }

  prepare({ run, config }: Of<P, 'prepare'>): Promise<void> {
    return this.answer(
      () => this.deps.commands.prepareRecording(config),
      (answer) => ({ type: 'prepared', run, answer }),
      (error) => ({ type: 'prepareFailed', run, error }),
    );
  }

  start({ run, config }: Of<P, 'start'>): Promise<void> {
    return this.answer(
      () => this.deps.commands.startRecording(config),
      () => ({ type: 'started', run }),
      (error) => ({ type: 'startFailed', run, error }),
    );
  }

  /** Stop of a prepared recording that has not started: any answer ends the flow. */
  async cancelStop({ run }: Of<P, 'cancelStop'>): Promise<void> {
    try {
      const answer = await this.deps.commands.stopRecording();
      if (answer !== PREPARED_RECORDING_CANCELLED) console.info('[Tavlet] stop_recording answered:', answer);
    } catch (error) {
      if (!isRefusal(error)) console.error('Stop recording error:', error);
    }
    await this.dispatch({ type: 'cancelStopped', run });
  }

  async stop({ run, restoreMain }: Of<P, 'stop'>): Promise<void> {
    await this.hideWindows('Border/overlay hide error:');
    if (restoreMain) this.restoreMainWindow();
    await this.answer(
      () => this.deps.commands.stopRecording(),
      (answer) => ({ type: 'stopAnswered', run, answer }),
      (error) => ({ type: 'stopFailed', run, error }),
    );
  }

  async readStatus({ run, reply }: Of<P, 'readStatus'>): Promise<void> {
    const status = await this.nativeStatus();
    await this.dispatch(reply === 'nativeStatus' ? { type: reply, status } : { type: reply, run, status });
  }

  private async nativeStatus(): Promise<AppStatus | null> {
    try {
      return await this.deps.commands.getAppStatus();
    } catch (error) {
      console.error('[Tavlet] Status request failed:', error);
      return null;
    }
  }

  async poll(): Promise<void> {
    let status: AppStatus | null = null;
    try {
      status = await this.deps.commands.getAppStatus();
    } catch (error) {
      console.error('[Tavlet] Status poll failed:', error);
    }
    await this.dispatch({ type: 'polled', status });
  }

  /** The page's pause state may be stale (the tray changed it): the key still toggles the real state. */
  async togglePause({ paused, errorLine }: Of<P, 'togglePause'>): Promise<void> {
    try {
      await this.sendPause(!paused);
    } catch (error) {
      const text = errorText(error);
      const stale = (text === 'The recording is already paused' && !paused) || (text === 'The recording is not paused' && paused);
      if (stale) {
        await this.dispatch({ type: 'pauseSet', paused: !paused });
        try {
          await this.sendPause(paused);
          return;
        } catch (again) {
          error = again;
        }
      }
      if (!isRefusal(error)) {
        console.error(errorLine, error);
        return;
      }
      console.info('[Tavlet] pause/resume refused:', errorText(error));
      await this.dispatch({ type: 'nativeStatus', status: await this.nativeStatus() });
    }
  }

  private async sendPause(pause: boolean): Promise<void> {
    if (pause) await this.deps.commands.pauseRecording();
    else await this.deps.commands.resumeRecording();
    await this.dispatch({ type: 'pauseSet', paused: pause });
  }

  async openSession({ folder, video, appendTo }: Of<P, 'openSession'>): Promise<void> {
    await this.hideWindows('Failed to hide windows on stop');
    console.log('[Tavlet] Automatic session recorded video load ->', folder);
    let opened = false;
    try {
      if (!(appendTo && folder && (await this.appendTake(appendTo, folder)))) {
        await this.deps.loadRecordedSession(folder, 'record', video || undefined);
        if (folder) this.setIdentityFor(folder);
      }
      opened = true;
    } catch (error) {
      console.error('recording-stopped event error:', error);
    }
    await this.dispatch({ type: 'sessionOpened', opened });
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

  private setIdentityFor(folder: string): void {
    const now = this.deps.now?.() ?? Date.now();
    this.deps.setRecordedProjectIdentity({
      projectName: this.deps.getProjectNameField().trim() || lastPathPart(folder) || 'Recording',
      projectId: `proj_${now}`,
      projectPath: `${folder}/project.tavletproj`,
      saveStatus: 'saved',
    });
  }

  async save({ what, onlyWithScenes }: Of<P, 'save'>): Promise<void> {
    if (!onlyWithScenes || this.deps.hasScenes()) {
      const saved = await this.deps.saveProject?.().catch((error) => {
        console.error('[Tavlet] Saving the finished recording failed:', error);
        return false;
      });
      if (saved === false) console.error('[Tavlet] The finished recording was not saved before quitting:', what);
    }
    await this.dispatch({ type: 'saved' });
  }

  async quit(): Promise<void> {
    try {
      await this.deps.quitApp?.();
    } catch (error) {
      console.error('[Tavlet] Quit failed:', error);
    }
  }

  async hideWindows(errorLine: string): Promise<void> {
    if (!this.deps.hideRecordingWindows) return;
    try {
      await this.deps.hideRecordingWindows();
    } catch (error) {
      console.error(errorLine, error);
    }
  }

  restoreMainWindow(): void {
    this.deps.restoreMainWindow?.().catch((e) => console.error('Window show/hide error:', e));
  }
}

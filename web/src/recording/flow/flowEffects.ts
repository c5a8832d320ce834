// Runs the effects the flow's transition asks for: the editor's actions,
// notices, chimes, timers and native commands. A command's answer comes back
// as an event; `run` resolves once that event has gone through the flow.
import { STATUS_POLL_MS, type RecordingFlowDeps } from './flowDeps';
import { FlowCommands } from './flowCommands';
import type { Effect, FlowEvent, TimerSlot } from './flowMachine';

type Dispatch<P> = (event: FlowEvent<P>) => Promise<void>;

export class FlowEffects<P> {
  private readonly commands: FlowCommands<P>;
  private readonly timers = new Map<TimerSlot, ReturnType<typeof setTimeout>>();
  private pollTimer: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly deps: RecordingFlowDeps<P>,
    private readonly dispatch: Dispatch<P>,
  ) {
    this.commands = new FlowCommands(deps, dispatch);
  }

  run(effect: Effect<P>): Promise<void> | undefined {
    const { deps, commands } = this;
    switch (effect.kind) {
      case 'publishStatus':
        return void deps.setAppStatus(effect.status);
      case 'log':
        return void console[effect.level](...effect.args);
      case 'notify':
        return this.notify(effect);
      case 'chime':
        return void deps.playChime(effect.chime);
      case 'after':
        this.cancelTimer(effect.slot);
        this.timers.set(
          effect.slot,
          setTimeout(() => {
            this.timers.delete(effect.slot);
            void this.dispatch(effect.event);
          }, effect.ms),
        );
        return undefined;
      case 'cancelTimer':
        return this.cancelTimer(effect.slot);
      case 'openSetup':
        return void deps.openSetup();
      case 'saveGuard':
        return void deps.runSaveGuard({ type: 'new_project', startRecordingDirectly: true });
      case 'setMode':
        return void deps.setMode(effect.mode);
      case 'restoreProject':
        return void deps.restoreProject(effect.project);
      case 'resetProject':
        return void deps.resetProjectForRecording();
      case 'setAudioDevices':
        return void deps.setAudioDevices?.(effect.devices as Parameters<NonNullable<typeof deps.setAudioDevices>>[0]);
      case 'restoreMainWindow':
        return void commands.restoreMainWindow();
      case 'hideWindows':
        return void commands.hideWindows(effect.errorLine);
      case 'closeEditor':
        return void deps.closeEditor?.();
      case 'quit':
        return commands.quit();
      case 'buildConfig':
        return this.buildConfig(effect.run);
      case 'listMicrophones':
        return commands.listMicrophones(effect);
      case 'prepare':
        return commands.prepare(effect);
      case 'start':
        return commands.start(effect);
      case 'cancelStop':
        return commands.cancelStop(effect);
      case 'stop':
        return commands.stop(effect);
      case 'readStatus':
        return commands.readStatus(effect);
      case 'togglePause':
        return commands.togglePause(effect);
      case 'openSession':
        return commands.openSession(effect);
      case 'save':
        return commands.save(effect);
    }
  }

  /** The status poll runs while a flow is under way. */
  setPolling(on: boolean): void {
    if (on && !this.pollTimer) {
      this.pollTimer = setInterval(() => void this.commands.poll(), STATUS_POLL_MS);
    } else if (!on && this.pollTimer) {
      clearInterval(this.pollTimer);
      this.pollTimer = null;
    }
  }

  private buildConfig(run: number): Promise<void> {
    try {
      const config = this.deps.buildConfig();
      this.deps.stopAllWebcamStreams();
      return this.dispatch({ type: 'configBuilt', run, config });
    } catch (error) {
      return this.dispatch({ type: 'configFailed', run, error });
    }
  }

  private notify(effect: Extract<Effect<P>, { kind: 'notify' }>): undefined {
    const { notify } = this.deps;
    const { action, message } = effect;
    const onClick = () => {
      if (action?.event) void this.dispatch(action.event);
    };
    const shown = action ? { label: action.label, onClick } : undefined;
    if (effect.level === 'info' && notify.info) {
      if (shown) notify.info(message, shown);
      else notify.info(message);
    } else if (shown) {
      notify.error(message, shown);
    } else {
      notify.error(message);
    }
    return undefined;
  }

  private cancelTimer(slot: TimerSlot): undefined {
    const timer = this.timers.get(slot);
    if (timer !== undefined) clearTimeout(timer);
    this.timers.delete(slot);
    return undefined;
  }
}

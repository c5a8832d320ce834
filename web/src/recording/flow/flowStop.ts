// Transitions of the controls that act on a flow under way: stop (button,
// hotkey, keys, closing the window), the quit question, pause and resume.
import { STOP_UNDER_WAY, type FlowPhase } from './flowDeps';
import type { Close, FlowEvent, FlowState, Phase, StopSource, Transition } from './flowMachine';
import { abandon, andThen, log, to, unstop, withClose, withStatus } from './flowSteps';
import { closeOf, mixFinishing, shownPhase, takeOf } from './flowView';
import { errorText, isRefusal, PREPARED_RECORDING_CANCELLED } from './nativeAnswers';

type S = FlowState<unknown>;
type E<T extends FlowEvent<unknown>['type']> = Extract<FlowEvent<unknown>, { type: T }>;

const ACTIVE: readonly FlowPhase[] = ['preparing', 'countdown', 'starting', 'recording'];

/** The Record/Stop button: behind the processing veil nothing starts, whatever reaches it. */
export function record(state: S, { hasScenes }: E<'record'>): Transition<unknown> {
  const shown = shownPhase(state.phase);
  if (shown === 'processing' || shown === 'quitting') return to(state);
  if (state.status.is_recording || ACTIVE.includes(shown)) return stop(state, { source: 'button' });
  return to(state, hasScenes ? { kind: 'saveGuard' } : { kind: 'openSetup' });
}

function underWay(phase: Phase<unknown>): boolean {
  return phase.name === 'cancelling' || phase.name === 'stopping' || shownPhase(phase) === 'processing';
}

/** A stop from any source; `close` is the window's close it serves, if any. */
export function stop(state: S, { source }: { source: StopSource }, close = closeOf(state.phase)): Transition<unknown> {
  const { phase } = state;
  const active = state.status.is_recording || ACTIVE.includes(shownPhase(phase));
  if (!active || underWay(phase)) {
    const t = to(state);
    if (source === 'hotkey') {
      t.effects.push(log('log', '[Tavlet] stop-recording-requested ignored (not recording or already stopping)'));
    }
    // A second Stop changes nothing, but the user sees the first one is being acted on.
    if (underWay(phase) && (source === 'button' || source === 'hotkey')) {
      t.effects.push({ kind: 'notify', level: 'info', message: STOP_UNDER_WAY });
    }
    return t;
  }
  const heard = source === 'hotkey' ? [log<unknown>('log', '[Tavlet] stop-recording-requested received from shortcut')] : [];
  switch (phase.name) {
    case 'preparing': {
      // Nothing in flight (the question waits for the user): given up at once.
      if (phase.step.at === 'question' || phase.step.at === 'config') return andThen(to(state, ...heard), (s) => abandon(s, close));
      // The stop goes out once the answer in flight is in, so it cannot overtake prepare.
      const waitsFor = phase.step.at === 'prepare' ? 'prepare' : 'microphone';
      return to({ ...state, phase: { name: 'cancelling', take: phase.take, shownAs: 'preparing', waitsFor, close } }, ...heard);
    }
    case 'countdown':
      return to(
        { ...state, phase: { name: 'cancelling', take: phase.take, shownAs: 'countdown', waitsFor: 'stop', close } },
        ...heard,
        { kind: 'cancelTimer', slot: 'countdown' },
        { kind: 'cancelStop', run: state.run },
      );
    case 'idle':
    case 'starting':
    case 'recording': {
      const stopping: Phase<unknown> =
        phase.name === 'starting'
          ? { name: 'stopping', from: 'starting', take: phase.take, close }
          : { name: 'stopping', from: phase.name, take: takeOf(phase), close };
      return to({ ...state, phase: stopping }, ...heard, { kind: 'stop', run: state.run, restoreMain: source === 'button' });
    }
    default:
      return to(state);
  }
}

export function stopAnswered(state: S, { answer }: E<'stopAnswered'>): Transition<unknown> {
  return answer === PREPARED_RECORDING_CANCELLED ? abandon(state) : to(state);
}

export function stopFailed(state: S, { error }: E<'stopFailed'>): Transition<unknown> {
  if (!isRefusal(error)) return andThen(to(state, log('error', 'Stop recording error:', error)), unstop);
  const t = to(state, log('info', '[Tavlet] stop_recording refused:', errorText(error)));
  // "The recording is stopping": the native stop is under way and its events follow.
  if (errorText(error) !== 'The recording is stopping') {
    t.effects.push({ kind: 'readStatus', run: state.run, reply: 'stopRefused' });
  }
  return t;
}

export function stopRefused(state: S, { status }: E<'stopRefused'>): Transition<unknown> {
  if (status?.is_recording) return andThen(withStatus(state, status), unstop);
  // Start lost the race against a cancel: nothing was recorded.
  if (shownPhase(state.phase) === 'starting') return abandon(state);
  return unstop(state);
}

/** After a refusal: a native status that says recording replaces the page's. */
export function nativeStatus(state: S, { status }: E<'nativeStatus'>): Transition<unknown> {
  return status?.is_recording ? withStatus(state, status) : to(state);
}

/**
 * The window is asked to close. Before the start the recording is
 * cancelled and the editor's own close follows; a recording is stopped and
 * finished, then the program quits; a second close asks whether to quit at
 * once; while mixed videos are made the veil waits for them.
 */
export function close(state: S): Transition<unknown> {
  const { phase } = state;
  const taken = closeOf(phase);
  if (taken) return to(withClose(state, { ...taken, asking: true }));
  if (phase.name === 'idle' && !state.status.is_recording) {
    const folders = Object.keys(state.mixes);
    if (folders.length === 0) return to(state);
    const quitting: Phase<unknown> = {
      name: 'quitting',
      step: 'mixes',
      close: { asking: false, mixed: [] },
      shown: mixFinishing(Object.values(state.mixes)),
    };
    return to({ ...state, phase: quitting }, log('info', '[Tavlet] Waiting for the mixed videos before closing:', folders));
  }
  const fresh: Close = { asking: false, mixed: [] };
  if (underWay(phase) || !('close' in phase)) {
    const startsStop = phase.name === 'preparing' || phase.name === 'countdown' || phase.name === 'idle';
    return startsStop ? stop(state, { source: 'close' }, fresh) : to(withClose(state, fresh));
  }
  return stop(withClose(state, fresh), { source: 'close' });
}

/** Whether the flow takes a close of the window over (else the editor's own close runs). */
export function takesClose(state: S): boolean {
  return !(state.phase.name === 'idle' && !state.status.is_recording && Object.keys(state.mixes).length === 0);
}

export function answerQuit(state: S, { quitNow }: E<'answerQuit'>): Transition<unknown> {
  const taken = closeOf(state.phase);
  const t = to(taken ? withClose(state, { ...taken, asking: false }) : state);
  if (quitNow) t.effects.push({ kind: 'quit' });
  return t;
}

export function togglePause(state: S, { errorLine }: E<'togglePause'>): Transition<unknown> {
  if (!state.status.is_recording || state.phase.name !== 'recording') return to(state);
  return to(state, { kind: 'togglePause', paused: state.status.is_paused, errorLine });
}

export function pauseSet(state: S, { paused }: E<'pauseSet'>): Transition<unknown> {
  return withStatus(state, { is_paused: paused });
}

/** "recording-paused" / "recording-resumed" from elsewhere (the tray, the recorder bar). */
export function pausedChanged(state: S, { paused }: E<'pausedChanged'>): Transition<unknown> {
  if (shownPhase(state.phase) !== 'recording' || state.status.is_paused === paused) return to(state);
  return withStatus(state, { is_paused: paused });
}

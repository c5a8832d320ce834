// Steps several transitions share. Each returns the next state with the
// effects it asks for; none runs anything.
import type { AppStatus } from '../../api/types';
import type { Close, Effect, FlowEvent, FlowState, Phase, TimerSlot, Transition } from './flowMachine';
import { closeOf } from './flowView';

export function to<P>(state: FlowState<P>, ...effects: Effect<P>[]): Transition<P> {
  return { state, effects };
}

/** `event` once `ms` have passed, in `slot` (which holds one timer at a time). */
export function after<P>(slot: TimerSlot, ms: number, event: FlowEvent<P>): Effect<P> {
  return { kind: 'after', slot, ms, event };
}

export function log<P>(level: 'log' | 'info' | 'warn' | 'error', ...args: unknown[]): Effect<P> {
  return { kind: 'log', level, args };
}

/** The status record with `patch` applied, and its publication to the editor. */
export function withStatus<P>(state: FlowState<P>, patch: Partial<AppStatus>): Transition<P> {
  const status = { ...state.status, ...patch };
  return to({ ...state, status }, { kind: 'publishStatus', status });
}

export function withPhase<P>(t: Transition<P>, phase: Phase<P>, ...effects: Effect<P>[]): Transition<P> {
  return { state: { ...t.state, phase }, effects: [...t.effects, ...effects] };
}

export function andThen<P>(t: Transition<P>, next: (state: FlowState<P>) => Transition<P>): Transition<P> {
  const after = next(t.state);
  return { state: after.state, effects: [...t.effects, ...after.effects] };
}

/** The phase with the window's close it has taken over; a phase that cannot take one stays as it is. */
export function withClose<P>(state: FlowState<P>, close: Close): FlowState<P> {
  const { phase } = state;
  return 'close' in phase ? { ...state, phase: { ...phase, close } as Phase<P> } : state;
}

/** The action of a notice that only needs reading. */
export const DISMISS = { label: 'OK' };

const NOT_RECORDING = { is_recording: false, is_paused: false };

export function notRecording<P>(state: FlowState<P>): Transition<P> {
  return withStatus(state, NOT_RECORDING);
}

/**
 * Gives up a flow that recorded nothing: the previous project and mode come
 * back; closed before anything was recorded, the editor's ordinary close
 * follows, its guard included.
 */
export function abandon<P>(state: FlowState<P>, close = closeOf(state.phase)): Transition<P> {
  const { phase } = state;
  const effects: Effect<P>[] = [{ kind: 'cancelTimer', slot: 'countdown' }];
  if ('take' in phase && 'previous' in phase.take) {
    effects.push({ kind: 'restoreProject', project: phase.take.previous.project });
    effects.push({ kind: 'setMode', mode: phase.take.previous.mode });
  }
  const next = withStatus({ ...state, run: state.run + 1 }, { ...NOT_RECORDING, duration_secs: 0 });
  const closed: Effect<P>[] = close ? [{ kind: 'closeEditor' }] : [];
  return withPhase({ state: next.state, effects: [...effects, ...next.effects] }, { name: 'idle' }, ...closed);
}

/** A start that failed: the editor comes back first, so the error is seen. */
export function failStart<P>(state: FlowState<P>, error: unknown): Transition<P> {
  return andThen(
    to(
      state,
      log('error', 'Record click error:', error),
      { kind: 'hideWindows', errorLine: 'Border/overlay hide error:' },
      { kind: 'restoreMainWindow' },
      { kind: 'notify', level: 'error', message: 'An error occurred with the recording process.' },
    ),
    abandon,
  );
}

/** A stop that did not happen: the phase it interrupted goes on. */
export function unstop<P>(state: FlowState<P>): Transition<P> {
  const { phase } = state;
  if (phase.name !== 'stopping') return to(state);
  if (phase.from === 'starting') return to({ ...state, phase: { name: 'starting', take: phase.take, close: phase.close } });
  if (phase.from === 'recording') return to({ ...state, phase: { name: 'recording', take: phase.take, close: phase.close } });
  return to({ ...state, phase: { name: 'idle' } });
}

/** The recording runs: only now is the open project replaced (a take to append keeps it). */
export function recordingStarted<P>(state: FlowState<P>): Transition<P> {
  const { phase } = state;
  if (phase.name !== 'starting' && !(phase.name === 'stopping' && phase.from === 'starting')) return to(state);
  const take = { appendTo: phase.take.appendTo, sessionDir: phase.take.sessionDir };
  const effects: Effect<P>[] = take.appendTo === null ? [{ kind: 'resetProject' }] : [];
  const next: Phase<P> =
    phase.name === 'starting'
      ? { name: 'recording', take, close: phase.close }
      : { name: 'stopping', from: 'recording', take, close: phase.close };
  return to({ ...state, phase: next }, ...effects);
}

// The recording flow's one transition: (state, event) -> (state, effects).
// Pure: it reads nothing but its arguments and runs nothing; the table below
// names the step each event takes.
import * as finish from './flowFinish';
import type { FlowEvent, FlowState, Transition } from './flowMachine';
import * as quit from './flowQuit';
import * as start from './flowStart';
import * as stop from './flowStop';

type S = FlowState<unknown>;
type Handlers = {
  [T in FlowEvent<unknown>['type']]: (state: S, event: Extract<FlowEvent<unknown>, { type: T }>) => Transition<unknown>;
};

const HANDLERS: Handlers = {
  record: stop.record,
  begin: start.begin,
  stop: stop.stop,
  close: stop.close,
  answerMicrophone: start.answerMicrophone,
  answerQuit: stop.answerQuit,
  togglePause: stop.togglePause,
  openSession: finish.openSession,
  adopt: finish.adopt,
  detach: finish.detach,
  pausedChanged: stop.pausedChanged,
  stopping: finish.stopping,
  stopped: finish.stopped,
  sessionMixing: quit.sessionMixing,
  sessionFinished: quit.sessionFinished,
  tick: start.tick,
  startDelay: start.startDelay,
  giveUp: finish.giveUp,
  settled: quit.settled,
  polled: finish.polled,
  configBuilt: start.configBuilt,
  configFailed: start.configFailed,
  micListed: start.micListed,
  prepared: start.prepared,
  prepareFailed: start.prepareFailed,
  cancelStopped: start.cancelStopped,
  started: start.started,
  startFailed: start.startFailed,
  startRefused: start.startRefused,
  stopAnswered: stop.stopAnswered,
  stopFailed: stop.stopFailed,
  stopRefused: stop.stopRefused,
  nativeStatus: stop.nativeStatus,
  pauseSet: stop.pauseSet,
  sessionOpened: quit.sessionOpened,
  saved: quit.saved,
};

export function transition<P>(state: FlowState<P>, event: FlowEvent<P>): Transition<P> {
  // An answer to a flow given up since it was asked changes nothing.
  if ('run' in event && event.run !== state.run) return { state, effects: [] };
  const handler = HANDLERS[event.type] as (state: S, event: FlowEvent<unknown>) => Transition<unknown>;
  return handler(state as S, event as FlowEvent<unknown>) as Transition<P>;
}

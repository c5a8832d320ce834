// Transitions up to a running recording: the Record button, prepare, the
// missing-microphone question, the countdown and the start.
import type { RecordingConfig } from '../../api/types';
import { COUNTDOWN_FROM, COUNTDOWN_STEP_MS, START_DELAY_MS } from './flowDeps';
import type { FlowEvent, FlowState, PendingTake, Transition } from './flowMachine';
import { abandon, after, andThen, failStart, log, recordingStarted, to, withPhase, withStatus } from './flowSteps';
import { missingMicrophone, needsMicrophoneCheck } from './flowView';
import { errorText, isRefusal } from './nativeAnswers';

type S = FlowState<unknown>;
type E<T extends FlowEvent<unknown>['type']> = Extract<FlowEvent<unknown>, { type: T }>;

function prepare(state: S, take: PendingTake<unknown>, config: RecordingConfig): Transition<unknown> {
  return to(
    { ...state, phase: { name: 'preparing', take, step: { at: 'prepare', config } } },
    { kind: 'prepare', run: state.run, config },
  );
}

export function begin(state: S, { appendTo, previous }: E<'begin'>): Transition<unknown> {
  if (state.phase.name !== 'idle') return to(state);
  const run = state.run + 1;
  const started = withStatus({ ...state, run }, { is_recording: true, is_paused: false, duration_secs: 0 });
  const take = { previous, appendTo, sessionDir: null };
  return withPhase(started, { name: 'preparing', take, step: { at: 'config' } }, { kind: 'buildConfig', run });
}

export function configBuilt(state: S, { config }: E<'configBuilt'>): Transition<unknown> {
  const { phase } = state;
  if (phase.name !== 'preparing' || phase.step.at !== 'config') return to(state);
  if (!needsMicrophoneCheck(config)) return prepare(state, phase.take, config);
  return to(
    { ...state, phase: { ...phase, step: { at: 'microphone', config } } },
    { kind: 'listMicrophones', run: state.run },
  );
}

export function configFailed(state: S, { error }: E<'configFailed'>): Transition<unknown> {
  return state.phase.name === 'preparing' ? failStart(state, error) : to(state);
}

export function micListed(state: S, { devices }: E<'micListed'>): Transition<unknown> {
  const { phase } = state;
  if (phase.name === 'cancelling' && phase.waitsFor === 'microphone') return abandon(state);
  if (phase.name !== 'preparing' || phase.step.at !== 'microphone') return to(state);
  const { config } = phase.step;
  const missing = missingMicrophone(config, devices);
  if (!missing) return prepare(state, phase.take, config);
  return to(
    { ...state, phase: { ...phase, step: { at: 'question', config, missing } } },
    { kind: 'setAudioDevices', devices: devices as unknown[] },
  );
}

/** Record with the fallback microphone, or go back to the setup (a take to append has none). */
export function answerMicrophone(state: S, { goOn }: E<'answerMicrophone'>): Transition<unknown> {
  const { phase } = state;
  if (phase.name !== 'preparing' || phase.step.at !== 'question') return to(state);
  if (goOn) return prepare(state, phase.take, phase.step.config);
  const backToSetup = phase.take.appendTo === null;
  const given = abandon(state);
  return backToSetup ? { ...given, effects: [...given.effects, { kind: 'openSetup' }] } : given;
}

export function prepared(state: S, { answer }: E<'prepared'>): Transition<unknown> {
  const { phase } = state;
  const sessionDir = typeof answer === 'string' ? answer : null;
  if (phase.name === 'cancelling' && phase.waitsFor === 'prepare') {
    // Stop was asked for while preparing: the prepared recording is cancelled.
    const take = { ...phase.take, sessionDir };
    return to({ ...state, phase: { ...phase, take, waitsFor: 'stop' } }, { kind: 'cancelStop', run: state.run });
  }
  if (phase.name !== 'preparing' || phase.step.at !== 'prepare') return to(state);
  const take = { ...phase.take, sessionDir };
  return to(
    { ...state, phase: { name: 'countdown', take, config: phase.step.config, remaining: COUNTDOWN_FROM } },
    { kind: 'setMode', mode: 'record' },
    { kind: 'chime', chime: 'tick' },
    after('countdown', COUNTDOWN_STEP_MS, { type: 'tick' }),
  );
}

export function prepareFailed(state: S, { error }: E<'prepareFailed'>): Transition<unknown> {
  const { phase } = state;
  const cancelling = phase.name === 'cancelling' && phase.waitsFor === 'prepare';
  if (!cancelling && !(phase.name === 'preparing' && phase.step.at === 'prepare')) return to(state);
  const given = andThen(
    to(state, log('error', 'Failed to prepare recording:', error), {
      kind: 'notify',
      level: 'error',
      message: `Failed to initialize: ${errorText(error)}`,
    }),
    abandon,
  );
  // Refused: the native state decides what the page shows.
  if (isRefusal(error)) given.effects.push({ kind: 'readStatus', run: given.state.run, reply: 'nativeStatus' });
  return given;
}

export function cancelStopped(state: S): Transition<unknown> {
  const { phase } = state;
  return phase.name === 'cancelling' && phase.waitsFor === 'stop' ? abandon(state) : to(state);
}

export function tick(state: S): Transition<unknown> {
  const { phase } = state;
  if (phase.name !== 'countdown' || phase.remaining <= 0) return to(state);
  const remaining = phase.remaining - 1;
  const next = { ...state, phase: { ...phase, remaining } };
  if (remaining > 0) {
    return to(next, { kind: 'chime', chime: 'tick' }, after('countdown', COUNTDOWN_STEP_MS, { type: 'tick' }));
  }
  return to(next, { kind: 'chime', chime: 'start' }, after('countdown', START_DELAY_MS, { type: 'startDelay' }));
}

export function startDelay(state: S): Transition<unknown> {
  const { phase } = state;
  if (phase.name !== 'countdown' || phase.remaining > 0) return to(state);
  return to(
    { ...state, phase: { name: 'starting', take: phase.take, close: null } },
    { kind: 'start', run: state.run, config: phase.config },
  );
}

const awaitsStart = (state: S) =>
  state.phase.name === 'starting' || (state.phase.name === 'stopping' && state.phase.from === 'starting');

export function started(state: S): Transition<unknown> {
  return recordingStarted(state);
}

export function startFailed(state: S, { error }: E<'startFailed'>): Transition<unknown> {
  if (!awaitsStart(state)) return to(state);
  if (!isRefusal(error)) return failStart(state, error);
  // Cancelled or started elsewhere: the native state decides.
  return to(state, log('info', '[Tavlet] start_recording refused:', errorText(error)), {
    kind: 'readStatus',
    run: state.run,
    reply: 'startRefused',
  });
}

export function startRefused(state: S, { status }: E<'startRefused'>): Transition<unknown> {
  if (!awaitsStart(state)) return to(state);
  if (!status?.is_recording) return abandon(state);
  return andThen(withStatus(state, status), recordingStarted);
}

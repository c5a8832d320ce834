// Transitions after the stop: the native finishing under the veil, opening
// the finished session, and the status polls that follow a flow under way.
import type { FinishingStatus } from '../../api/types';
import { PROCESSING_TIMEOUT_MS } from './flowDeps';
import type { FlowEvent, FlowState, Phase, Transition } from './flowMachine';
import { followMixes, mixesOf, quitNow, withMix } from './flowQuit';
import { after, andThen, DISMISS, log, notRecording, to, withPhase, withStatus } from './flowSteps';
import { quitCloseOf, shownOf, shownPhase, takeOf } from './flowView';

type S = FlowState<unknown>;
type E<T extends FlowEvent<unknown>['type']> = Extract<FlowEvent<unknown>, { type: T }>;

/** "recording-stopping": the veil shows and waits for "recording-stopped". */
export function stopping(state: S): Transition<unknown> {
  const { phase } = state;
  const stopped = notRecording(state);
  if (phase.name === 'finishing') return stopped;
  const close = quitCloseOf(phase);
  const finishing: Phase<unknown> = { name: 'finishing', take: takeOf(phase), close, giveUpArmed: false, shown: shownOf(phase) };
  return withPhase(stopped, finishing, { kind: 'cancelTimer', slot: 'countdown' });
}

/** Opens a finished session; whatever the flow was doing is over. */
function openFinished(state: S, folder: string | undefined, video: string): Transition<unknown> {
  const { phase } = state;
  const opening: Phase<unknown> = { name: 'opening', folder, close: quitCloseOf(phase), shown: shownOf(phase) };
  return withPhase(
    notRecording({ ...state, run: state.run + 1 }),
    opening,
    { kind: 'cancelTimer', slot: 'countdown' },
    { kind: 'openSession', folder, video, appendTo: takeOf(phase).appendTo },
  );
}

export function stopped(state: S, { payload, hasScenes }: E<'stopped'>): Transition<unknown> {
  const folder = payload?.session_dir || undefined;
  const video = payload?.video_path || '';
  // Its mixed video is made next: a close before that waits for it.
  const t = to(folder ? withMix(state, folder) : state, { kind: 'cancelTimer', slot: 'giveUp' });
  // The program stopped or finished this recording other than asked (the
  // disk filled up, say): the user is told why, whatever opens next.
  if (typeof payload?.notice === 'string' && payload.notice) {
    t.effects.push({ kind: 'notify', level: 'error', message: payload.notice, action: DISMISS });
  }
  if (state.phase.name === 'idle' && hasScenes) {
    // Late, after the veil gave up: the project open now is not replaced.
    t.effects.push(log('info', '[Tavlet] A finished recording arrived while another project is open:', folder));
    if (folder) {
      const action = { label: 'Open', event: { type: 'openSession' as const, folder, video } };
      t.effects.push({ kind: 'notify', level: 'info', message: `The recording is ready: ${folder}`, action });
    }
    return t;
  }
  return andThen(t, (s) => openFinished(s, folder, video));
}

/** "Open" on a notice about a finished recording: only a page with no flow under way opens it. */
export function openSession(state: S, { folder, video }: E<'openSession'>): Transition<unknown> {
  if (state.phase.name !== 'idle') return to(state, log('info', '[Tavlet] A recording is under way; not opening:', folder));
  return openFinished(state, folder, video);
}

/** The veil gave up waiting for "recording-stopped". */
export function giveUp(state: S): Transition<unknown> {
  const { phase } = state;
  if (phase.name !== 'finishing' || !phase.giveUpArmed) return to(state);
  const { close, shown } = phase;
  const folder = phase.take.sessionDir;
  const t = to(state, log('error', '[Tavlet] "recording-stopped" did not arrive; lifting the processing veil. Session:', folder));
  if (close) {
    return andThen(t, (s) => quitNow(s, { name: 'wrapping', folder: undefined, opened: false, step: 'quit', close, shown }));
  }
  t.state = { ...t.state, phase: { name: 'idle' } };
  if (folder) {
    const message = `The recording could not be finished. Its files are in ${folder}`;
    const action = { label: 'Open Session', event: { type: 'openSession' as const, folder, video: '' } };
    t.effects.push({ kind: 'notify', level: 'error', message, action });
  } else {
    t.effects.push({ kind: 'notify', level: 'error', message: 'The recording could not be finished.' });
  }
  return t;
}

export function polled(state: S, { status }: E<'polled'>): Transition<unknown> {
  const { phase } = state;
  if (status?.is_recording) {
    const t = shownPhase(phase) === 'recording' ? withStatus(state, status) : to(state);
    if (phase.name !== 'finishing') return t;
    return withPhase(t, { ...phase, giveUpArmed: false }, { kind: 'cancelTimer', slot: 'giveUp' });
  }
  const t = status ? followMixes(state, status) : to(state);
  const now = t.state.phase;
  if (now.name !== 'finishing') return t;
  if (status?.recording_phase === 'stopping' || status?.finishing) {
    // The native side is still working on it: the veil waits as long as it does.
    const shown: FinishingStatus | null = status.finishing ?? null;
    return withPhase(t, { ...now, giveUpArmed: false, shown }, { kind: 'cancelTimer', slot: 'giveUp' });
  }
  // Nothing is being finished natively: the stopped event should be on its way.
  if (now.giveUpArmed) return t;
  return withPhase(t, { ...now, giveUpArmed: true }, after('giveUp', PROCESSING_TIMEOUT_MS, { type: 'giveUp' }));
}

/** A status record that reached the editor from elsewhere (start-up request). */
export function adopt(state: S, { status, mixing }: E<'adopt'>): Transition<unknown> {
  const next: S = { ...state, status, mixes: mixesOf(mixing) ?? state.mixes };
  if (status.is_recording && state.phase.name === 'idle') {
    return to({ ...next, phase: { name: 'recording', take: { appendTo: null, sessionDir: null }, close: null } });
  }
  return to(next);
}

/** The editor goes away: no timer may outlive it, and no answer in flight acts any more. */
export function detach(state: S): Transition<unknown> {
  const { phase } = state;
  const disarmed = phase.name === 'finishing' ? { ...phase, giveUpArmed: false } : phase;
  const next = { ...state, run: state.run + 1, phase: disarmed };
  return to(next, { kind: 'cancelTimer', slot: 'countdown' }, { kind: 'cancelTimer', slot: 'giveUp' });
}

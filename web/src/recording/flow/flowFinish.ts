// Transitions after the stop: the native finishing under the veil, opening
// the finished session, the mixed videos a close waits for, and the status
// polls that follow all of them.
import type { AppStatus, FinishingStatus, MixingStatus } from '../../api/types';
import { PROCESSING_TIMEOUT_MS } from './flowDeps';
import type { FlowEvent, FlowState, Phase, Transition } from './flowMachine';
import { after, andThen, log, notRecording, to, withClose, withPhase, withStatus } from './flowSteps';
import { folderKey, mixFinishing, quitCloseOf, shownOf, shownPhase, takeOf } from './flowView';

type S = FlowState<unknown>;
type E<T extends FlowEvent<unknown>['type']> = Extract<FlowEvent<unknown>, { type: T }>;
type Wrapping = Extract<Phase<unknown>, { name: 'wrapping' }>;
type Quitting = Extract<Phase<unknown>, { name: 'quitting' }>;

const OK = { label: 'OK' };

/** "recording-stopping": the veil shows and waits for "recording-stopped". */
export function stopping(state: S): Transition<unknown> {
  const { phase } = state;
  const stopped = notRecording(state);
  if (phase.name === 'finishing') return stopped;
  const close = quitCloseOf(phase);
  const finishing: Phase<unknown> = { name: 'finishing', take: takeOf(phase), close, giveUpArmed: false, shown: shownOf(phase) };
  return withPhase(stopped, finishing, { kind: 'cancelTimer', slot: 'countdown' });
}

function withMix(state: S, folder: string): S {
  const key = folderKey(folder);
  if (state.mixes[key]) return state;
  return { ...state, mixes: { ...state.mixes, [key]: { session_dir: folder, elapsed_secs: 0, progress: null } } };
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
    t.effects.push({ kind: 'notify', level: 'error', message: payload.notice, action: OK });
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

function wrapping(state: S, phase: Omit<Wrapping, 'name'>): S {
  return { ...state, phase: { name: 'wrapping', ...phase } };
}

function quitNow(state: S, phase: Wrapping): Transition<unknown> {
  return to(wrapping(state, { ...phase, step: 'quit' }), { kind: 'quit' });
}

/** The editor swaps the mixed video in on the same event: what follows waits a turn for that. */
function settle(state: S, phase: Wrapping | Quitting): Transition<unknown> {
  const settling: Phase<unknown> = phase.name === 'wrapping' ? { ...phase, step: 'settling' } : { ...phase, step: 'settling' };
  return to({ ...state, phase: settling }, after('settle', 0, { type: 'settled' }));
}

/** After the first save: the video with its sound is made after the session opens, and the quit waits for it. */
function awaitMix(state: S, phase: Wrapping): Transition<unknown> {
  const { folder, close } = phase;
  if (!folder) return quitNow(state, phase);
  if (close.mixed.includes(folder)) {
    return settle(state, { ...phase, close: { ...close, mixed: close.mixed.filter((f) => f !== folder) } });
  }
  const waiting = wrapping(state, { ...phase, step: 'mix', shown: null });
  return to(waiting, log('info', '[Tavlet] Waiting for the mixed video before quitting:', folder));
}

export function sessionOpened(state: S, { opened }: E<'sessionOpened'>): Transition<unknown> {
  const { phase } = state;
  if (phase.name !== 'opening') return to(state);
  if (!phase.close) return to({ ...state, phase: { name: 'idle' } }, { kind: 'setMode', mode: 'edit' });
  // The window was closed during the recording: its project is written before the program ends.
  const { folder, close, shown } = phase;
  const wrap: Wrapping = { name: 'wrapping', folder, opened, step: 'saving', close, shown };
  if (opened && folder) return to(wrapping(state, wrap), { kind: 'save', what: folder });
  return awaitMix(state, wrap);
}

export function saved(state: S): Transition<unknown> {
  const { phase } = state;
  if (phase.name === 'quitting' && phase.step === 'saving') {
    return to({ ...state, phase: { name: 'idle' } }, { kind: 'closeEditor' });
  }
  if (phase.name !== 'wrapping') return to(state);
  if (phase.step === 'saving') return awaitMix(state, phase);
  return phase.step === 'saving again' ? quitNow(state, phase) : to(state);
}

export function settled(state: S): Transition<unknown> {
  const { phase } = state;
  if (phase.name === 'quitting' && phase.step === 'settling') {
    // Written as autosave would have written it (the mixed video swapped in
    // included); a save that fails leaves it unsaved, and the guard asks.
    const saving = { ...state, phase: { ...phase, step: 'saving' as const } };
    return to(saving, { kind: 'save', what: 'the open project', onlyWithScenes: true });
  }
  if (phase.name !== 'wrapping' || phase.step !== 'settling') return to(state);
  // Written again with the mixed video, then the end.
  if (!phase.opened || !phase.folder) return quitNow(state, phase);
  return to(wrapping(state, { ...phase, step: 'saving again' }), { kind: 'save', what: phase.folder });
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

function mixesOf(list: unknown): Record<string, MixingStatus> | null {
  if (!Array.isArray(list)) return null;
  const mixes: Record<string, MixingStatus> = {};
  for (const mix of list as MixingStatus[]) {
    if (mix && typeof mix.session_dir === 'string' && mix.session_dir) mixes[folderKey(mix.session_dir)] = mix;
  }
  return mixes;
}

/** The mixes the native side reports: what the quit waits for, and what the veil shows of them. */
function followMixes(state: S, status: AppStatus): Transition<unknown> {
  const mixes = mixesOf(status.mixing);
  if (!mixes) return to(state);
  const next = { ...state, mixes };
  const { phase } = next;
  if (phase.name === 'wrapping' && phase.step === 'mix' && phase.folder) {
    const mix = mixes[folderKey(phase.folder)];
    // Not being made any more (its event was missed): nothing left to wait for.
    if (!mix) return settle(next, phase);
    return to(wrapping(next, { ...phase, shown: mixFinishing([mix]) }));
  }
  if (phase.name !== 'quitting') return to(next);
  const shown = mixFinishing(Object.values(mixes));
  const quitting = { ...phase, shown };
  if (phase.step === 'mixes' && Object.keys(mixes).length === 0) return settle(next, quitting);
  return to({ ...next, phase: quitting });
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

export function sessionMixing(state: S, { folder }: E<'sessionMixing'>): Transition<unknown> {
  return to(typeof folder === 'string' && folder !== '' ? withMix(state, folder) : state);
}

export function sessionFinished(state: S, { payload }: E<'sessionFinished'>): Transition<unknown> {
  const folder = payload?.session_dir;
  if (typeof folder !== 'string' || folder === '') return to(state);
  const mixes = { ...state.mixes };
  delete mixes[folderKey(folder)];
  const next = { ...state, mixes };
  const t = to(next);
  // The mixed video could not be made (the disk is full): the user is told what to do.
  if (typeof payload?.notice === 'string' && payload.notice) {
    t.effects.push({ kind: 'notify', level: 'error', message: payload.notice, action: OK });
  }
  const { phase } = next;
  if (phase.name === 'quitting' && phase.step === 'mixes') {
    return Object.keys(mixes).length === 0 ? andThen(t, (s) => settle(s, phase)) : t;
  }
  if (phase.name === 'wrapping' && phase.step === 'mix' && phase.folder === folder) return andThen(t, (s) => settle(s, phase));
  const close = quitCloseOf(phase);
  // Only a quitting program waits for one; it may arrive before the session is open.
  if (close) t.state = withClose(next, { ...close, mixed: [...close.mixed, folder] });
  return t;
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

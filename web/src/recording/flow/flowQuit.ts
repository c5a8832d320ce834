// Transitions of a closed window's wait: the finished session is saved, its
// mixed video awaited, then the program ends; or, closed while mixed videos
// are made, the veil waits for them before the editor's own close. The mixes
// under way are followed here for both.
import type { AppStatus, MixingStatus } from '../../api/types';
import type { FlowEvent, FlowState, Phase, Transition } from './flowMachine';
import { after, andThen, DISMISS, log, to, withClose } from './flowSteps';
import { folderKey, mixFinishing, quitCloseOf } from './flowView';

type S = FlowState<unknown>;
type E<T extends FlowEvent<unknown>['type']> = Extract<FlowEvent<unknown>, { type: T }>;
type Wrapping = Extract<Phase<unknown>, { name: 'wrapping' }>;
type Quitting = Extract<Phase<unknown>, { name: 'quitting' }>;

/** `folder`'s mixed video is being made; a mix already known keeps its progress. */
export function withMix(state: S, folder: string): S {
  const key = folderKey(folder);
  if (state.mixes[key]) return state;
  return { ...state, mixes: { ...state.mixes, [key]: { session_dir: folder, elapsed_secs: 0, progress: null } } };
}

function wrapping(state: S, phase: Omit<Wrapping, 'name'>): S {
  return { ...state, phase: { name: 'wrapping', ...phase } };
}

export function quitNow(state: S, phase: Wrapping): Transition<unknown> {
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

export function mixesOf(list: unknown): Record<string, MixingStatus> | null {
  if (!Array.isArray(list)) return null;
  const mixes: Record<string, MixingStatus> = {};
  for (const mix of list as MixingStatus[]) {
    if (mix && typeof mix.session_dir === 'string' && mix.session_dir) mixes[folderKey(mix.session_dir)] = mix;
  }
  return mixes;
}

/** The mixes the native side reports: what the quit waits for, and what the veil shows of them. */
export function followMixes(state: S, status: AppStatus): Transition<unknown> {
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
    t.effects.push({ kind: 'notify', level: 'error', message: payload.notice, action: DISMISS });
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

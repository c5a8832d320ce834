// The recording flow as data: its state (one phase at a time, each holding
// only what that phase has), the events that move it and the effects a move
// asks for. `flowTransition.ts` maps (state, event) to the next state and its
// effects; `flowEffects.ts` runs them. `P` is the editor's project snapshot.
import type {
  AppStatus,
  FinishingStatus,
  MixingStatus,
  RecordingConfig,
  RecordingStopped,
  SessionFinished,
} from '../../api/types';
import type { ChimeKind } from './chime';
import type { EditorMode, MissingMicrophone } from './flowDeps';

/** The project and mode a flow gives back when it records nothing. */
export interface Previous<P> {
  project: P;
  mode: EditorMode;
}

/** A take whose recording runs (or ran). */
export interface Take {
  /** The open session folder the finished take joins; null for a new project. */
  appendTo: string | null;
  /** Where prepare_recording put the session; null when this page did not prepare it. */
  sessionDir: string | null;
}

/** A take before its recording runs: the open project stays as it is until then. */
export interface PendingTake<P> extends Take {
  previous: Previous<P>;
}

/**
 * The window was closed and the flow took the close over: once it is done
 * the program ends (the editor's own close when nothing was recorded).
 */
export interface Close {
  /** A second close asks "quit at once?". */
  asking: boolean;
  /** Folders whose mixed video was made while waiting: the quit does not wait for those again. */
  mixed: readonly string[];
}

export type PrepareStep =
  | { at: 'config' }
  | { at: 'microphone'; config: RecordingConfig }
  | { at: 'question'; config: RecordingConfig; missing: MissingMicrophone }
  | { at: 'prepare'; config: RecordingConfig };

/** The step a finished recording's quit is at: each save is written before the next step. */
export type WrapStep = 'saving' | 'mix' | 'settling' | 'saving again' | 'quit';

export type Phase<P> =
  | { name: 'idle' }
  /** The microphone check, the question about a missing one, and prepare_recording. */
  | { name: 'preparing'; take: PendingTake<P>; step: PrepareStep }
  /** Stopped before the start: the answer it waits for ends the flow with nothing recorded. */
  | {
      name: 'cancelling';
      take: PendingTake<P>;
      shownAs: 'preparing' | 'countdown';
      waitsFor: 'microphone' | 'prepare' | 'stop';
      close: Close | null;
    }
  /** 3, 2, 1, then 0 for the short pause between the start chime and start_recording. */
  | { name: 'countdown'; take: PendingTake<P>; config: RecordingConfig; remaining: number }
  /** start_recording sent. */
  | { name: 'starting'; take: PendingTake<P>; close: Close | null }
  /** Paused included. */
  | { name: 'recording'; take: Take; close: Close | null }
  /** stop_recording sent, its outcome unknown; a stop that does not happen goes back to `from`. */
  | ({ name: 'stopping'; close: Close | null } & (
      | { from: 'starting'; take: PendingTake<P> }
      | { from: 'recording' | 'idle'; take: Take }
    ))
  /** The native side finishes the stopped recording: the veil waits for "recording-stopped". */
  | { name: 'finishing'; take: Take; close: Close | null; giveUpArmed: boolean; shown: FinishingStatus | null }
  /** The finished session is being opened (or joined onto the open one). */
  | { name: 'opening'; folder: string | undefined; close: Close | null; shown: FinishingStatus | null }
  /** Closed during the recording: the opened session is saved, waits for its mixed video, then the program ends. */
  | { name: 'wrapping'; folder: string | undefined; opened: boolean; step: WrapStep; close: Close; shown: FinishingStatus | null }
  /** Closed while mixed videos were being made: the veil waits for them, then the editor's own close follows. */
  | { name: 'quitting'; step: 'mixes' | 'settling' | 'saving'; close: Close; shown: FinishingStatus | null };

export type PhaseName = Phase<unknown>['name'];

export interface FlowState<P> {
  /** Bumped whenever a started flow is given up: answers to an earlier run are stale. */
  run: number;
  /** The editor's status record as the page knows it. */
  status: AppStatus;
  /** The mixed videos being made natively, by folder key: closing the window waits for them. */
  mixes: Readonly<Record<string, MixingStatus>>;
  phase: Phase<P>;
}

export type StopSource = 'button' | 'hotkey' | 'key' | 'close';

/** Answers to effects carry the run that asked, so a given-up flow's late answers change nothing. */
type Answer<T> = T & { run: number };

export type FlowEvent<P> =
  // asked by the editor
  | { type: 'record'; hasScenes: boolean }
  | { type: 'begin'; appendTo: string | null; previous: Previous<P> }
  | { type: 'stop'; source: StopSource }
  | { type: 'close' }
  | { type: 'answerMicrophone'; goOn: boolean }
  | { type: 'answerQuit'; quitNow: boolean }
  | { type: 'togglePause'; errorLine: string }
  | { type: 'openSession'; folder: string; video: string }
  /** A status record from the editor; `mixing` is its list of mixes when that list is news. */
  | { type: 'adopt'; status: AppStatus; mixing?: unknown }
  | { type: 'detach' }
  // native events
  | { type: 'pausedChanged'; paused: boolean }
  | { type: 'stopping' }
  | { type: 'stopped'; payload: RecordingStopped | null | undefined; hasScenes: boolean }
  | { type: 'sessionMixing'; folder: unknown }
  | { type: 'sessionFinished'; payload: SessionFinished | null | undefined }
  // timers
  | { type: 'tick' }
  | { type: 'startDelay' }
  | { type: 'giveUp' }
  | { type: 'settled' }
  // answers to effects
  | { type: 'polled'; status: AppStatus | null }
  | Answer<{ type: 'configBuilt'; config: RecordingConfig }>
  | Answer<{ type: 'configFailed'; error: unknown }>
  | Answer<{ type: 'micListed'; devices: unknown }>
  | Answer<{ type: 'prepared'; answer: unknown }>
  | Answer<{ type: 'prepareFailed'; error: unknown }>
  | Answer<{ type: 'cancelStopped' }>
  | Answer<{ type: 'started' }>
  | Answer<{ type: 'startFailed'; error: unknown }>
  | Answer<{ type: 'startRefused'; status: AppStatus | null }>
  | Answer<{ type: 'stopAnswered'; answer: unknown }>
  | Answer<{ type: 'stopFailed'; error: unknown }>
  | Answer<{ type: 'stopRefused'; status: AppStatus | null }>
  | { type: 'nativeStatus'; status: AppStatus | null }
  | { type: 'pauseSet'; paused: boolean }
  | { type: 'sessionOpened'; opened: boolean }
  | { type: 'saved' };

export type TimerSlot = 'countdown' | 'giveUp' | 'settle';

export type Effect<P> =
  | { kind: 'publishStatus'; status: AppStatus }
  | { kind: 'log'; level: 'log' | 'info' | 'warn' | 'error'; args: unknown[] }
  | { kind: 'notify'; level: 'error' | 'info'; message: string; action?: { label: string; event?: FlowEvent<P> } }
  | { kind: 'chime'; chime: ChimeKind }
  | { kind: 'after'; slot: TimerSlot; ms: number; event: FlowEvent<P> }
  | { kind: 'cancelTimer'; slot: TimerSlot }
  | { kind: 'openSetup' }
  | { kind: 'saveGuard' }
  | { kind: 'setMode'; mode: EditorMode }
  | { kind: 'restoreProject'; project: P }
  | { kind: 'resetProject' }
  | { kind: 'setAudioDevices'; devices: unknown[] }
  | { kind: 'restoreMainWindow' }
  | { kind: 'hideWindows'; errorLine: string }
  | { kind: 'closeEditor' }
  | { kind: 'quit' }
  // native commands, answered with events
  | { kind: 'buildConfig'; run: number }
  | { kind: 'listMicrophones'; run: number }
  | { kind: 'prepare'; run: number; config: RecordingConfig }
  | { kind: 'start'; run: number; config: RecordingConfig }
  | { kind: 'cancelStop'; run: number }
  /** Hides the recording windows (and shows main when asked) before stop_recording goes out. */
  | { kind: 'stop'; run: number; restoreMain: boolean }
  | { kind: 'readStatus'; run: number; reply: 'startRefused' | 'stopRefused' | 'nativeStatus' }
  | { kind: 'togglePause'; paused: boolean; errorLine: string }
  | { kind: 'openSession'; folder: string | undefined; video: string; appendTo: string | null }
  /** Writes the open project; `onlyWithScenes` skips an empty editor. Answered with "saved" either way. */
  | { kind: 'save'; what: string; onlyWithScenes?: boolean };

export interface Transition<P> {
  state: FlowState<P>;
  effects: Effect<P>[];
}

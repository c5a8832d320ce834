// What the recording flow reads from the editor, the actions it calls, and
// what it shows. The editor passes these in; tests pass fakes.
import type { AppStatus, AudioInputDevice, FinishingStatus, RecordingConfig } from '../../api/types';
import type { ChimeKind } from './chime';

/**
 * idle; preparing (prepare_recording, and the microphone check before it);
 * countdown; starting (start_recording sent); recording (paused included);
 * processing (a stopped recording is finished natively and opened);
 * quitting (the window was closed while mixed videos were being made: the
 * veil waits for them, then the editor's own close follows).
 */
export type FlowPhase = 'idle' | 'preparing' | 'countdown' | 'starting' | 'recording' | 'processing' | 'quitting';
export type EditorMode = 'record' | 'edit';

/** The chosen microphone is not connected any more: what the recording would use instead. */
export interface MissingMicrophone {
  /** The name the setup showed. */
  chosen: string;
  /** The default microphone the recording falls back to; null when there is none. */
  fallback: string | null;
}

export interface RecordingFlowView {
  phase: FlowPhase;
  /** The countdown number while it shows, else null. */
  countdown: number | null;
  /** A stopped recording is being finished and opened: the processing veil shows. */
  isProcessing: boolean;
  /** A stop was sent and its outcome is not known yet. */
  isStopping: boolean;
  /** Set while the flow asks whether to record without the chosen microphone. */
  missingMic: MissingMicrophone | null;
  /** The native finishing's latest report while the veil shows. */
  finishing: FinishingStatus | null;
  /** The window was closed during the recording: the program quits once it is finished. */
  quitWhenFinished: boolean;
  /** A second close while finishing: the flow asks whether to quit at once. */
  confirmQuit: boolean;
}

export interface RecordingCommands {
  prepareRecording(config: RecordingConfig): Promise<unknown>;
  startRecording(config: RecordingConfig): Promise<unknown>;
  stopRecording(): Promise<unknown>;
  pauseRecording(): Promise<unknown>;
  resumeRecording(): Promise<unknown>;
  getAppStatus(): Promise<AppStatus>;
  getAudioInputDevices(): Promise<AudioInputDevice[]>;
}

export interface RecordedProjectIdentity {
  projectName: string;
  projectId: string;
  projectPath: string;
  saveStatus: 'saved';
}

export interface FlowNotifier {
  error(message: string, action?: { label: string; onClick: () => void }): void;
  /** A notice with an action (a finished recording that was not opened). */
  info?(message: string, action?: { label: string; onClick: () => void }): void;
}

/** What the flow reads from the editor and the actions it calls. `P` is the editor's project snapshot. */
export interface RecordingFlowDeps<P> {
  commands: RecordingCommands;
  /** The editor's status record at the time the controller is made. */
  initialStatus: AppStatus;
  setAppStatus(status: AppStatus): void;
  /** The RecordingConfig of the current choices. */
  buildConfig(): RecordingConfig;
  hasScenes(): boolean;
  getMode(): EditorMode;
  setMode(mode: EditorMode): void;
  /** Opens the recording setup dialog. */
  openSetup(): void;
  /** The save-changes guard, asked before a new recording replaces an open project. */
  runSaveGuard(pending: { type: 'new_project'; startRecordingDirectly: true }): void;
  getProjectState(): P;
  /** Empties scenes, keyframes, cuts, tracking events and undo history; playhead to 0. */
  resetProjectForRecording(): void;
  /** Puts a project back whole: identity (path, id, name), edits and undo history. */
  restoreProject(state: P): void;
  loadRecordedSession(dir: string | undefined, type: 'record', videoPath?: string): Promise<void>;
  /** The session folder a take recorded to append joins: the open project's; empty when there is none. */
  appendTarget?(): string;
  /** Joins a finished take onto `targetDir` and opens the grown folder; throws when the join failed. */
  appendRecordedSession?(targetDir: string, sourceDir: string): Promise<void>;
  getProjectNameField(): string;
  setRecordedProjectIdentity(identity: RecordedProjectIdentity): void;
  /** The microphone list changed under the setup (a microphone went away). */
  setAudioDevices?(devices: AudioInputDevice[]): void;
  stopAllWebcamStreams(): void;
  playChime(kind: ChimeKind): void;
  notify: FlowNotifier;
  /** Unminimises, shows and focuses `main`. */
  restoreMainWindow?(): Promise<unknown>;
  /** Hides the recording frame and the recorder bar, when the page may. */
  hideRecordingWindows?(): Promise<unknown>;
  /** Writes the open project's document now; resolves whether it was written. */
  saveProject?(): Promise<boolean>;
  /** The editor's ordinary close (the save-changes guard, then the end of the program). */
  closeEditor?(): void;
  /** Ends the program at once. */
  quitApp?(): Promise<void>;
  now?(): number;
}

export const COUNTDOWN_FROM = 3;
export const COUNTDOWN_STEP_MS = 1000;
export const START_DELAY_MS = 200;
export const STATUS_POLL_MS = 1000;
/** How long the veil waits for "recording-stopped" once the native side says nothing is being finished. */
export const PROCESSING_TIMEOUT_MS = 10_000;
/** Told when Stop is pressed again while the recording is being stopped. */
export const STOP_UNDER_WAY = 'The recording is already being stopped. It opens here as soon as it is ready.';

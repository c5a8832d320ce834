// What the recording flow reads from the editor, the actions it calls, and
// what it shows. The editor passes these in; tests pass fakes.
import type { AppStatus, RecordingConfig } from '../../api/types';
import type { ChimeKind } from './chime';

export type FlowPhase = 'idle' | 'preparing' | 'countdown' | 'starting' | 'recording' | 'processing';
export type EditorMode = 'record' | 'edit';

export interface RecordingFlowView {
  phase: FlowPhase;
  /** The countdown number while it shows, else null. */
  countdown: number | null;
  /** A stopped recording is being finished and opened: the processing veil shows. */
  isProcessing: boolean;
  /** A stop was sent and its outcome is not known yet. */
  isStopping: boolean;
}

export interface RecordingCommands {
  prepareRecording(config: RecordingConfig): Promise<unknown>;
  startRecording(config: RecordingConfig): Promise<unknown>;
  stopRecording(): Promise<unknown>;
  pauseRecording(): Promise<unknown>;
  resumeRecording(): Promise<unknown>;
  getAppStatus(): Promise<AppStatus>;
}

export interface RecordedProjectIdentity {
  projectName: string;
  projectId: string;
  projectPath: string;
  saveStatus: 'saved';
}

export interface FlowNotifier {
  error(message: string, action?: { label: string; onClick: () => void }): void;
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
  restoreProject(state: P): void;
  loadRecordedSession(dir: string | undefined, type: 'record', videoPath?: string): Promise<void>;
  getProjectNameField(): string;
  setRecordedProjectIdentity(identity: RecordedProjectIdentity): void;
  stopAllWebcamStreams(): void;
  playChime(kind: ChimeKind): void;
  notify: FlowNotifier;
  /** Unminimises, shows and focuses `main` through a program command, when the host has one. */
  restoreMainWindow?(): Promise<unknown>;
  /** Hides the recording frame and the recorder bar, when the page may. */
  hideRecordingWindows?(): Promise<unknown>;
  now?(): number;
}

export const COUNTDOWN_FROM = 3;
export const COUNTDOWN_STEP_MS = 1000;
export const START_DELAY_MS = 200;
export const STATUS_POLL_MS = 1000;
/** How long the veil waits for "recording-stopped" once the native side says nothing records. */
export const PROCESSING_TIMEOUT_MS = 120_000;

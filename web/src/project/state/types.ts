// The editor window's one root state and the named actions that change it.
// Components receive slices of the state and call these actions; they never
// set fields themselves, so undo, autosave and the guards see every edit.
import type {
  AppStatus,
  AudioInputDevice,
  CaptureSource,
  ProjectEntry,
  WebcamDevice,
} from '../../api/types';
import type {
  AudioConfig,
  CanvasConfig,
  Cut,
  Keyframe,
  Scene,
  SceneType,
  TrackingEvent,
  TrimRange,
  WebcamPosition,
} from '../model/types';

export type EditorMode = 'record' | 'edit';

/** The recording flow's phase as the editor's state mirrors it. */
export type RecordingPhase = 'idle' | 'preparing' | 'countdown' | 'starting' | 'recording' | 'processing' | 'quitting';

/** "saving" only while an explicit save runs. */
export type SaveStatus = 'saved' | 'saving' | 'unsaved';

export type Resolution = '1080p' | '4K';

/** A project document that no mending can open, as the editor tells it. */
export interface DamagedDocument {
  /** The document: where the fresh project is saved. Logged, never shown as the message. */
  path: string;
  /** The session's name (its folder's). */
  name: string;
  /** What is wrong, in words. */
  reason: string;
  /** The session's recording plays: opening it afresh is offered. */
  hasRecording: boolean;
}

/** What waits behind the save-changes dialog. */
export type PendingAction =
  | { type: 'close' }
  | { type: 'new_project'; startRecordingDirectly?: boolean }
  | { type: 'open_file_dialog' }
  | { type: 'open_project_path'; path: string };

/** What one undo step restores. */
export interface UndoSnapshot {
  cuts: Cut[];
  keyframes: Keyframe[];
  trimRange: TrimRange;
}

export interface PreviewCutRange {
  startMs: number;
  endMs: number;
}

export interface PanelsOpen {
  settings: boolean;
  shortcuts: boolean;
  canvas: boolean;
  cursor: boolean;
  webcam: boolean;
  audio: boolean;
}

export type PanelName = keyof PanelsOpen;

export type DialogName =
  | 'export'
  | 'projectsLibrary'
  | 'recordingSetup'
  | 'newProject'
  | 'support'
  | 'saveChanges'
  | 'webcamMenu';

export type DialogFlags = Record<DialogName, boolean>;

export interface EditorState {
  // Status and recording choices.
  appStatus: AppStatus;
  captureSources: CaptureSource[];
  selectedSourceId: string;
  audioDevices: AudioInputDevice[];
  selectedMic: string;
  micEnabled: boolean;
  systemAudioEnabled: boolean;
  webcamDevices: WebcamDevice[];
  selectedWebcam: string;
  webcamEnabled: boolean;
  fps: number;
  resolution: Resolution | string;
  mode: EditorMode;

  // The open project.
  scenes: Scene[];
  keyframes: Keyframe[];
  cuts: Cut[];
  trimRange: TrimRange;
  /** Sorted by timestamp_ms; times are recording time. */
  trackingEvents: TrackingEvent[];
  /** The events came from the opened document alone (its folders had none): saves keep them in it. */
  trackingEventsInDocument: boolean;
  currentTimeMs: number;
  isPlaying: boolean;
  /** A seek the preview has still to carry out; null when none. */
  seekTimeMs: number | null;
  previewCutRange: PreviewCutRange | null;
  /** Oldest first, at most 50. */
  undoStack: UndoSnapshot[];
  /** What undo took back, newest last; emptied by every new timeline edit. */
  redoStack: UndoSnapshot[];
  /** The 25 look settings. */
  canvasConfig: CanvasConfig;
  /** The 3 audio settings. */
  audioConfig: AudioConfig;
  bgCategory: string;
  projectId: string;
  projectName: string;
  /** The optional name typed for the next recording. */
  projectNameField: string;
  /** Where the document was last saved or opened; null for a new project. */
  projectPath: string | null;
  saveStatus: SaveStatus;
  /** The document's creation time, kept across saves; null before the first save. */
  createdAt: string | null;
  /** Storage folder chosen by the user; empty for the default folder. */
  customOutputDir: string;
  /** Preview height in percent of the editing area, 20..80. */
  previewSplitRatio: number;
  pendingAction: PendingAction | null;
  countdown: number | null;
  /** Where the recording road stands (mirrored from the recording flow): anything but idle blocks project actions. */
  recordingPhase: RecordingPhase;
  /** A finished recording is being prepared. */
  isProcessing: boolean;
  /** A stop requested by hotkey is under way. */
  isStopping: boolean;
  panelsOpen: PanelsOpen;
  dialogs: DialogFlags;
  /** A document the open found damaged beyond mending, told until it is answered; null when none. */
  damagedDocument: DamagedDocument | null;

  // Bookkeeping of saving and undo.
  /** Counts user edits of saved values; a save records the revision it wrote. */
  revision: number;
  /** The newest revision known to be on disk. */
  savedRevision: number;
  /** Changes whenever another project (or none) is opened; late results of the old one are dropped. */
  projectEpoch: number;
  /** An undo stop opened by beginGesture: the snapshot, and whether it has been pushed. */
  gesture: { snapshot: UndoSnapshot; pushed: boolean } | null;
}

/** The recording choices the setup screen and the toolbar change. */
export interface RecordingChoices {
  selectedSourceId: string;
  selectedMic: string;
  micEnabled: boolean;
  systemAudioEnabled: boolean;
  selectedWebcam: string;
  webcamEnabled: boolean;
  fps: number;
  resolution: Resolution | string;
}

/** The device lists fetched at start-up (and refreshed by the setup screen). */
export interface DeviceLists {
  captureSources: CaptureSource[];
  audioDevices: AudioInputDevice[];
  webcamDevices: WebcamDevice[];
}

/** The open project as a recording start found it, to put back when the recording never starts. */
export type ProjectSnapshot = Pick<
  EditorState,
  | 'projectId'
  | 'projectName'
  | 'projectPath'
  | 'createdAt'
  | 'canvasConfig'
  | 'audioConfig'
  | 'scenes'
  | 'keyframes'
  | 'cuts'
  | 'trimRange'
  | 'trackingEvents'
  | 'trackingEventsInDocument'
  | 'undoStack'
  | 'redoStack'
  | 'currentTimeMs'
  | 'projectEpoch'
  | 'revision'
  | 'savedRevision'
  | 'saveStatus'
  | 'mode'
>;

/** Who a finished recording's project is. */
export interface RecordedProjectIdentity {
  projectName: string;
  projectId: string;
  projectPath: string;
  /** Accepted for callers that pass it; the status follows the first write instead. */
  saveStatus?: SaveStatus;
}

export interface EditorActions {
  // Preview and timeline callbacks.
  /** The preview's clock report: sets the playhead while paused; keeps the out point within the length. */
  onTimeUpdate(currentSecs: number, totalSecs: number): void;
  /** Canvas click: shortens the keyframe under the playhead, else adds a "Custom Zoom" keyframe. No undo stop. */
  addKeyframeAt(focalX: number, focalY: number): void;
  /** The webcam overlay dragged on the preview. */
  moveWebcam(position: WebcamPosition): void;
  /** The preview's play state changed. */
  setPlaying(playing: boolean): void;
  togglePlay(): void;
  /** Moves the playhead and asks the preview to seek; clears a cut preview. */
  seek(timeMs: number): void;
  /** Timeline edits: one undo stop per call, or one per gesture while a gesture is open. */
  setKeyframes(keyframes: Keyframe[]): void;
  setTrimRange(trimRange: TrimRange): void;
  setCuts(cuts: Cut[]): void;
  /** Opens one undo stop for a drag; the changes until commitGesture replace each other. */
  beginGesture(): void;
  /** Closes the drag's undo stop (dropped when the drag changed nothing). */
  commitGesture(): void;
  /** No undo stop. */
  setAspectRatio(aspectRatio: string): void;
  /** Plays one cut from its start. */
  previewCut(range: PreviewCutRange): void;
  clearPreview(): void;
  /** Restores the newest undo snapshot; nothing when the stack is empty. */
  undo(): void;
  /** Re-applies the newest undone step; nothing when there is none. */
  redo(): void;
  /** Sets and stores the preview/timeline split (clamped to 20..80). */
  setSplitRatio(ratio: number): void;
  /** The preview finished the seek it was asked for. */
  seekDone(): void;

  // Look and project settings (autosaved, not undone).
  setCanvas(partial: Partial<CanvasConfig>): void;
  setAudio(partial: Partial<AudioConfig>): void;
  setBgCategory(category: string): void;
  /** Renames the project (marks it unsaved; autosave follows). */
  renameProject(name: string): void;
  setProjectNameField(name: string): void;
  /** Sets and stores the storage folder; empty resets to the default folder. */
  setCustomOutputDir(dir: string): void;
  /** Asks for a storage folder with the folder dialog and sets it. */
  chooseStorageFolder(): Promise<void>;
  setMode(mode: EditorMode): void;
  togglePanel(panel: PanelName): void;
  /** Opens a panel of the inspector (left open if it is). */
  openPanel(panel: PanelName): void;

  // Recording choices and status (the setup screen, toolbar and recording flow).
  setRecordingChoices(partial: Partial<RecordingChoices>): void;
  setDeviceLists(partial: Partial<DeviceLists>): void;
  /** Reads the microphone and webcam lists again (a menu opened, a device came or went). */
  refreshDeviceLists(): void;
  setAppStatus(partial: Partial<AppStatus>): void;
  setCountdown(countdown: number | null): void;
  setProcessing(processing: boolean): void;
  setStopping(stopping: boolean): void;
  setRecordingPhase(phase: RecordingPhase): void;
  /**
   * Who is asked first when the window should close (the recording flow, which
   * takes the close over while a recording is prepared, runs or is finished).
   * It answers true when it did.
   */
  setCloseInterceptor(interceptor: (() => boolean) | null): void;
  /** Start of a recording: empties scenes, keyframes, cuts, events, undo; playhead 0; record mode. */
  resetForRecording(): void;
  /** The open project, to put back with restoreProject when a recording never starts. */
  captureProject(): ProjectSnapshot;
  /** Puts the project back whole: identity (path, id, name), look, edits, undo history and save state. */
  restoreProject(snapshot: ProjectSnapshot): void;
  /** Names a finished recording's project (after loadRecordedSession); its first write follows by autosave. */
  setRecordedProjectIdentity(identity: RecordedProjectIdentity): void;
  /** Stores a pending action and opens the save-changes dialog. */
  runSaveGuard(pending: PendingAction): void;

  // Opening.
  /** Makes a session folder the only scene, with keyframes from its clicks. */
  loadRecordedSession(sessionDir: string | undefined, type?: SceneType, videoPath?: string): Promise<void>;
  /** After "recording-stopped": opens the session, names the project after it and writes its first document. */
  openFinishedRecording(sessionDir: string | undefined, videoPath?: string): Promise<void>;
  /** Opens a project document (or a session folder); on failure the open project stays as it was. */
  loadProject(path: string): Promise<boolean>;
  /** "Import Video…": asks for a video and joins it onto the open session's end. */
  importVideo(): Promise<void>;
  /** "Append Recording" is starting: the user is told that an append cannot be undone. */
  warnAppendIsFinal(): void;
  /** A take recorded to append: joined onto `targetDir`, which opens grown; throws when the join failed. */
  appendRecordedSession(targetDir: string, sourceDir: string): Promise<void>;
  /** The damaged document's answer: its session's recording opens as a fresh project (saved over the document). */
  openDamagedRecording(): Promise<boolean>;
  /** A video open in the preview could no longer be read: says so and offers `openAgain`. */
  reportChangedVideo(videoSrc: string, openAgain: () => void): void;
  /** The damaged document's answer: nothing is opened. */
  dismissDamagedDocument(): void;
  /** The new-project dialog's confirmation. */
  createNewProject(name: string, folder: string, startRecording: boolean): void;

  // Saving.
  /** Writes the document to `path`, else projectPath, else the session's project.tavletproj. */
  save(path?: string): Promise<boolean>;
  /** Asks for a path, then saves there. */
  saveAs(): Promise<boolean>;
  /** The project menu's "Save Project": save when a path is known, else save as. */
  saveFromMenu(): Promise<boolean>;
  /** Asks for a project file and opens it (unguarded; see requestOpenFile). */
  openProjectFile(): Promise<void>;

  // Guarded actions: run at once or wait behind the save-changes dialog.
  requestNewProject(): void;
  /** The Record button while nothing records. */
  requestRecord(): void;
  requestOpenFile(): void;
  /** A projects-library entry was chosen. */
  requestOpenLibraryEntry(entry: Pick<ProjectEntry, 'path'>): void;
  /** The title bar's close button, and the native frame's close. */
  requestClose(): void;
  /** Save-changes dialog answers. Save resolves false when the dialog stays open. */
  saveChangesSave(): Promise<boolean>;
  saveChangesDontSave(): void;
  saveChangesCancel(): void;
  /** Ends the application. */
  executeCloseApp(): Promise<void>;

  // Dialogs.
  openDialog(dialog: DialogName): void;
  closeDialog(dialog: DialogName): void;
  toggleDialog(dialog: DialogName): void;
}

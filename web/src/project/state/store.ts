// The editor's one store: the state object, its named actions, and the
// effects that follow a change (autosave, web storage, the preview clock).
import { listenNative } from '../../api/events';
import { emit, listen } from '../../api/ipc';
import { onWindowEvent } from '../../api/windowEvents';
import type { AppStatus } from '../../api/types';
import { applyDeviceLists, refreshedDeviceLists, writeStoredChoices } from '../choices/recordingChoices';
import { executeCloseApp } from '../saving/closeApp';
import { PROJECT_FILTER, ProjectSaver } from '../saving/projectSaver';
import { SaveGuard } from '../saving/saveGuard';
import { loadProject } from '../session/loadProject';
import { appendRecordedSessionTo, importVideoIntoSession, warnAppendIsFinal } from '../session/appendToSession';
import { loadRecordedSession } from '../session/loadRecordedSession';
import { tellChangedVideo } from '../session/unreadableVideo';
import { lastPathPart, joinPath } from '../model/mediaSrc';
import type { StoreCore } from './core';
import { defaultEditorDeps, type EditorDeps } from './deps';
import { STORAGE_KEYS, createInitialState } from './initialState';
import * as t from './transitions';
import type { EditorActions, EditorState, ProjectSnapshot, RecordingChoices } from './types';

/** How long a seek waits for the preview's answer before it is taken as done. */
export const SEEK_SETTLE_MS = 250;

export interface EditorStore {
  getState(): EditorState;
  subscribe(listener: () => void): () => void;
  actions: EditorActions;
  /** Fetches the status and device lists (once, when the window starts). */
  startUp(): Promise<void>;
  /** Starts listening to the preview clock and the native close; returns the function that stops. */
  attach(): () => void;
}

/** Sent by the host when `main`'s frame asks to close, and the page's answer. */
export const CLOSE_REQUESTED_EVENT = 'close-requested';
export const CLOSE_RECEIVED_EVENT = 'close-request-received';

/** Listens to a native event until the returned function is called, even before registration completes. */
function listenForever(event: string, handler: () => void): () => void {
  let stopped = false;
  let unlisten: (() => void) | undefined;
  try {
    listen(event, () => {
      if (!stopped) handler();
    }).then(
      (fn) => {
        if (stopped) fn();
        else unlisten = fn;
      },
      (error) => console.warn(`[Tavlet] Could not listen to ${event}:`, error),
    );
  } catch (error) {
    console.warn(`[Tavlet] Could not listen to ${event}:`, error);
  }
  return () => {
    stopped = true;
    unlisten?.();
  };
}

const CHOICE_KEYS: (keyof RecordingChoices)[] = ['fps', 'resolution', 'micEnabled', 'webcamEnabled', 'selectedWebcam'];

export function createEditorStore(deps: EditorDeps = defaultEditorDeps(), initial?: EditorState): EditorStore {
  let state = initial ?? createInitialState(deps.storage, deps.now());
  const listeners = new Set<() => void>();
  let clockMs = state.currentTimeMs;
  let seekTimer: ReturnType<typeof setTimeout> | null = null;

  const store = (key: string, value: string | null) => {
    try {
      if (value === null) deps.storage?.removeItem(key);
      else deps.storage?.setItem(key, value);
    } catch {
      // Storage refused: the value still applies for this run.
    }
  };

  const afterChange = (prev: EditorState, next: EditorState) => {
    if (next.projectEpoch !== prev.projectEpoch) saver.cancelAutosave();
    if (next.revision !== prev.revision && next.revision > next.savedRevision && t.editsAreSaved(next)) {
      saver.scheduleAutosave();
    }
    if (CHOICE_KEYS.some((key) => next[key] !== prev[key]) && deps.storage) {
      writeStoredChoices({ setItem: (k, v) => store(k, v) }, { ...next, projectNameField: '', customOutputDir: '' });
    }
    if (next.seekTimeMs !== null && next.seekTimeMs !== prev.seekTimeMs) armSeekSettle();
  };

  const apply = (transition: t.Transition) => {
    const prev = state;
    const next = transition(prev);
    if (next === prev) return;
    state = next;
    afterChange(prev, next);
    for (const listener of [...listeners]) listener();
  };

  const core: StoreCore = { getState: () => state, apply, deps };

  // Mixed videos made after their recordings were opened: the document names
  // them at once, even while playing, so that a save or a quit right after
  // keeps the sound; the preview swaps its player once the new one is loaded.
  const listenToFinishedSessions = () =>
    listenNative(
      'session-finished',
      (payload) => {
        if (typeof payload?.session_dir !== 'string' || typeof payload.video_path !== 'string' || !payload.video_path) return;
        apply(t.sessionVideoFinished(payload.session_dir, payload.video_path, deps.now()));
      },
      (error) => console.warn('[Tavlet] Could not listen to session-finished:', error),
    );
  const saver = new ProjectSaver(core);

  const clearSeek = () => {
    if (seekTimer !== null) clearTimeout(seekTimer);
    seekTimer = null;
    apply((s) => (s.seekTimeMs === null ? s : { ...s, seekTimeMs: null }));
  };
  // Without a preview to answer (no scenes yet), a seek still ends.
  const armSeekSettle = () => {
    if (seekTimer !== null) clearTimeout(seekTimer);
    seekTimer = setTimeout(clearSeek, SEEK_SETTLE_MS);
  };

  // The preview clock: its time while playing, and its answer to a seek.
  // While paused with no seek under way, the time the preview shows is the
  // editor's position, so every action aims where the user sees the playhead.
  const listenToClock = () =>
    onWindowEvent('player-time-update', (detail) => {
      if (typeof detail?.timeMs !== 'number' || !Number.isFinite(detail.timeMs)) return;
      clockMs = detail.timeMs;
      if (state.seekTimeMs !== null) {
        if (detail.timeMs === state.seekTimeMs) clearSeek();
        return;
      }
      if (!state.isPlaying) apply(t.settlePosition(clockMs));
    });

  // Playback stops (a pause, the end, a previewed range's end): the playhead stays where the clock stopped.
  const stopPlaying = (s: EditorState): EditorState =>
    s.isPlaying ? t.settlePosition(clockMs)({ ...s, isPlaying: false }) : s;

  // The native frame's close asks the page, which acknowledges at once and
  // then runs the same guard as the title bar's close button.
  const listenToFrameClose = () =>
    listenForever(CLOSE_REQUESTED_EVENT, () => {
      emit(CLOSE_RECEIVED_EVENT).catch((error) => console.warn('[Tavlet] Close acknowledgement failed:', error));
      actions.requestClose();
    });

  const openDialog = (name: keyof EditorState['dialogs'], open: boolean) => {
    // The library opens projects: not while a recording is prepared, runs or is finished.
    if (open && name === 'projectsLibrary' && refusedWhileRecording('the projects library')) return;
    apply((s) => (s.dialogs[name] === open ? s : { ...s, dialogs: { ...s.dialogs, [name]: open } }));
  };

  /** True (and nothing happens) while a recording would lose its place to the action. */
  const refusedWhileRecording = (what: string): boolean => {
    if (!t.recordingBusy(state)) return false;
    console.info(`[Tavlet] ${what} is not available while a recording is prepared, runs or is finished`);
    return true;
  };
  let closeInterceptor: (() => boolean) | null = null;

  const openProjectFile = async () => {
    if (refusedWhileRecording('Opening a project')) return;
    try {
      const path = await deps.openDialog({ filters: [PROJECT_FILTER], directory: false, multiple: false });
      if (path) await loadProject(core, path);
    } catch (error) {
      console.error('Open project error:', error);
    }
  };

  // The recording flow empties the project once the recording is prepared, so
  // a setup that is cancelled or fails to prepare leaves the open project as it was.
  const newProjectForRecording = () => openDialog('recordingSetup', true);

  const guard = new SaveGuard(core, {
    openNewProjectDialog: () => openDialog('newProject', true),
    newProjectForRecording,
    openRecordingSetup: () => openDialog('recordingSetup', true),
    openProjectFile,
    loadProject: (path) => (refusedWhileRecording('Opening a project') ? Promise.resolve(false) : loadProject(core, path)),
    closeLibrary: () => openDialog('projectsLibrary', false),
    executeCloseApp: () => executeCloseApp(deps),
    saveAs: () => saver.saveAs(),
  });

  const setCustomOutputDir = (dir: string) => {
    apply((s) => (s.customOutputDir === dir ? s : { ...s, customOutputDir: dir }));
    store(STORAGE_KEYS.customOutputDir, dir === '' ? null : dir);
  };

  const actions: EditorActions = {
    onTimeUpdate: (current, total) => apply(t.timeUpdate(current, total)),
    addKeyframeAt: (x, y) => apply(t.addKeyframeAt(state.isPlaying ? clockMs : state.currentTimeMs, x, y, deps.now())),
    moveWebcam: (position) => apply(t.setCanvas({ webcamPosition: { x: position.x, y: position.y } })),
    setPlaying: (playing) => apply((s) => (playing ? (s.isPlaying ? s : { ...s, isPlaying: true }) : stopPlaying(s))),
    togglePlay: () => apply((s) => (s.isPlaying ? stopPlaying(s) : { ...s, isPlaying: true })),
    seek: (timeMs) => {
      clockMs = timeMs;
      apply(t.seek(timeMs));
    },
    seekDone: clearSeek,
    setKeyframes: (keyframes) => apply(t.setKeyframes(keyframes)),
    setTrimRange: (trimRange) => apply(t.setTrimRange(trimRange)),
    setCuts: (cuts) => apply(t.setCuts(cuts)),
    beginGesture: () => apply(t.beginGesture),
    commitGesture: () => apply(t.commitGesture),
    setAspectRatio: (aspectRatio) => apply(t.setCanvas({ aspectRatio })),
    previewCut: (range) => apply(t.previewCut(range)),
    clearPreview: () => apply((s) => (s.previewCutRange === null ? s : { ...s, previewCutRange: null })),
    undo: () => apply(t.undo),
    redo: () => apply(t.redo),
    setSplitRatio: (ratio) => {
      apply(t.setSplitRatio(ratio));
      store(STORAGE_KEYS.previewSplit, String(state.previewSplitRatio));
    },

    setCanvas: (partial) => apply(t.setCanvas(partial)),
    setAudio: (partial) => apply(t.setAudio(partial)),
    setBgCategory: (bgCategory) => apply((s) => ({ ...s, bgCategory })),
    renameProject: (name) => apply(t.renameProject(name)),
    setProjectNameField: (projectNameField) => apply((s) => ({ ...s, projectNameField })),
    setCustomOutputDir,
    chooseStorageFolder: async () => {
      try {
        const dir = await deps.openDialog({ title: 'Select Tavlet Project Storage Folder', directory: true, multiple: false });
        if (!dir) return;
        setCustomOutputDir(dir);
        deps.notify.success(`Storage folder set: ${dir}`);
      } catch (error) {
        console.error('Choose save location error:', error);
      }
    },
    setMode: (mode) => apply((s) => (s.mode === mode ? s : { ...s, mode })),
    togglePanel: (panel) => apply((s) => ({ ...s, panelsOpen: { ...s.panelsOpen, [panel]: !s.panelsOpen[panel] } })),
    openPanel: (panel) => apply((s) => (s.panelsOpen[panel] ? s : { ...s, panelsOpen: { ...s.panelsOpen, [panel]: true } })),

    setRecordingChoices: (partial) => apply((s) => ({ ...s, ...partial })),
    setDeviceLists: (partial) => apply((s) => ({ ...s, ...partial })),
    refreshDeviceLists: () => void refreshDeviceLists(),
    setAppStatus: (partial: Partial<AppStatus>) => apply((s) => ({ ...s, appStatus: { ...s.appStatus, ...partial } })),
    setCountdown: (countdown) => apply((s) => ({ ...s, countdown })),
    setProcessing: (isProcessing) => apply((s) => ({ ...s, isProcessing })),
    setStopping: (isStopping) => apply((s) => ({ ...s, isStopping })),
    setRecordingPhase: (recordingPhase) => apply((s) => (s.recordingPhase === recordingPhase ? s : { ...s, recordingPhase })),
    setCloseInterceptor: (interceptor) => {
      closeInterceptor = interceptor;
    },
    resetForRecording: () => apply(t.resetForRecording),
    captureProject: () => projectSnapshotOf(state),
    restoreProject: (snapshot) => {
      apply((s) => ({ ...s, ...snapshot, gesture: null, previewCutRange: null, seekTimeMs: null }));
      if (t.editsAreSaved(state) && state.revision > state.savedRevision) saver.scheduleAutosave();
    },
    setRecordedProjectIdentity: (identity) =>
      // The first write of the recording is still to come (autosave), so the status is left as it is.
      apply((s) => ({ ...s, projectName: identity.projectName, projectId: identity.projectId, projectPath: identity.projectPath, createdAt: null })),
    runSaveGuard: (pending) => guard.ask(pending),

    loadRecordedSession: async (dir, type, videoPath) => {
      await loadRecordedSession(core, dir, type, videoPath);
    },
    openFinishedRecording: async (dir, videoPath) => {
      // A project opened meanwhile is not renamed after this recording.
      if (!(await loadRecordedSession(core, dir, 'record', videoPath))) return;
      if (dir) {
        actions.setRecordedProjectIdentity({
          projectName: state.projectNameField.trim() || lastPathPart(dir) || 'Recording',
          projectId: `proj_${deps.now()}`,
          projectPath: joinPath(dir, 'project.tavletproj'),
        });
      }
      actions.setMode('edit');
    },
    loadProject: (path) => (refusedWhileRecording('Opening a project') ? Promise.resolve(false) : loadProject(core, path)),
    openDamagedRecording: async () => {
      const damaged = state.damagedDocument;
      actions.dismissDamagedDocument();
      if (!damaged?.hasRecording || refusedWhileRecording('Opening a project')) return false;
      return loadProject(core, damaged.path, true);
    },
    reportChangedVideo: (videoSrc, openAgain) => tellChangedVideo(deps.notify, videoSrc, openAgain),
    dismissDamagedDocument: () => apply((s) => (s.damagedDocument === null ? s : { ...s, damagedDocument: null })),
    importVideo: async () => {
      if (refusedWhileRecording('Importing a video')) return;
      await importVideoIntoSession(core);
    },
    warnAppendIsFinal: () => warnAppendIsFinal(core),
    appendRecordedSession: (targetDir, sourceDir) => appendRecordedSessionTo(core, targetDir, sourceDir),
    createNewProject: (name, folder, startRecording) => {
      if (refusedWhileRecording('A new project')) return;
      apply(t.newProject(deps.now(), name));
      if (folder) setCustomOutputDir(folder);
      if (startRecording) openDialog('recordingSetup', true);
      else deps.notify.success(`Project "${name}" workspace ready!`);
    },

    save: (path) => saver.save(path),
    saveAs: () => saver.saveAs(),
    saveFromMenu: () => (state.projectPath ? saver.save() : saver.saveAs()),
    openProjectFile,

    requestNewProject: () => {
      if (!refusedWhileRecording('A new project')) guard.requestNewProject();
    },
    requestRecord: () => {
      if (!refusedWhileRecording('A new recording')) guard.requestRecord();
    },
    requestOpenFile: () => {
      if (!refusedWhileRecording('Opening a project')) guard.requestOpenFile();
    },
    requestOpenLibraryEntry: (entry) => {
      if (!refusedWhileRecording('Opening a project')) guard.requestOpenLibraryEntry(entry.path);
    },
    requestClose: () => {
      if (closeInterceptor?.()) return;
      guard.requestClose();
    },
    saveChangesSave: () => guard.answerSave(),
    saveChangesDontSave: () => guard.answerDontSave(),
    saveChangesCancel: () => guard.answerCancel(),
    executeCloseApp: () => executeCloseApp(deps),

    openDialog: (name) => openDialog(name, true),
    closeDialog: (name) => openDialog(name, false),
    toggleDialog: (name) => openDialog(name, !state.dialogs[name]),
  };

  // The device lists read again: when a device menu opens and when the sound server reports a change.
  let refreshing: Promise<void> | null = null;
  const refreshDeviceLists = () => {
    if (refreshing) return refreshing;
    const settle = <T,>(p: Promise<T>) => p.then((v) => v, () => null);
    refreshing = Promise.all([settle(deps.commands.getAudioInputDevices()), settle(deps.commands.getWebcamDevices())])
      .then(([mics, webcams]) => {
        apply((s) => {
          const change = refreshedDeviceLists(s, {
            mics: Array.isArray(mics) ? mics : null,
            webcams: Array.isArray(webcams) ? webcams : null,
          });
          return { ...s, ...change };
        });
      })
      .finally(() => {
        refreshing = null;
      });
    return refreshing;
  };
  const listenToDeviceChanges = () =>
    listenNative('audio-devices-changed', () => void refreshDeviceLists(), (error) =>
      console.warn('[Tavlet] Could not listen to audio-devices-changed:', error),
    );

  const startUp = async () => {
    const settle = <T,>(p: Promise<T>) => p.then((v) => v, () => null);
    const [status, sources, mics, webcams] = await Promise.all([
      settle(deps.commands.getAppStatus()),
      settle(deps.commands.getCaptureSources()),
      settle(deps.commands.getAudioInputDevices()),
      settle(deps.commands.getWebcamDevices()),
    ]);
    const reader = { getItem: (key: string) => { try { return deps.storage?.getItem(key) ?? null; } catch { return null; } } };
    apply((s) => {
      const lists = applyDeviceLists({ ...s, projectNameField: s.projectNameField, customOutputDir: s.customOutputDir }, {
        sources: Array.isArray(sources) ? sources : null,
        mics: Array.isArray(mics) ? mics : null,
        webcams: Array.isArray(webcams) ? webcams : null,
      }, reader);
      const { projectNameField: _field, customOutputDir: _dir, ...choices } = lists;
      return { ...s, ...choices, appStatus: status && typeof status === 'object' ? status : s.appStatus };
    });
    if (deps.storage) writeStoredChoices({ setItem: (k, v) => store(k, v) }, { ...state, projectNameField: '', customOutputDir: '' });
  };

  return {
    getState: () => state,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    actions,
    startUp,
    attach: () => {
      const stops = [listenToClock(), listenToFrameClose(), listenToFinishedSessions(), listenToDeviceChanges()];
      return () => {
        for (const stop of stops) stop();
        saver.dispose();
        if (seekTimer !== null) clearTimeout(seekTimer);
        seekTimer = null;
      };
    },
  };
}

/** What a recording that never started puts back. */
export function projectSnapshotOf(s: EditorState): ProjectSnapshot {
  return {
    projectId: s.projectId,
    projectName: s.projectName,
    projectPath: s.projectPath,
    createdAt: s.createdAt,
    canvasConfig: s.canvasConfig,
    audioConfig: s.audioConfig,
    scenes: s.scenes,
    keyframes: s.keyframes,
    cuts: s.cuts,
    trimRange: s.trimRange,
    trackingEvents: s.trackingEvents,
    trackingEventsInDocument: s.trackingEventsInDocument,
    undoStack: s.undoStack,
    redoStack: s.redoStack,
    currentTimeMs: s.currentTimeMs,
    projectEpoch: s.projectEpoch,
    revision: s.revision,
    savedRevision: s.savedRevision,
    saveStatus: s.saveStatus,
    mode: s.mode,
  };
}

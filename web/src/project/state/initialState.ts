// The editor's state when the window starts: defaults, and the few choices
// kept in web storage across runs.
import { newProjectId } from '../model/ids';
import { DEFAULT_AUDIO_CONFIG, DEFAULT_CANVAS_CONFIG } from '../model/types';
import { clampSplitRatio, DEFAULT_SPLIT_RATIO, SPLIT_STORAGE_KEY } from './splitRatio';
import { readStoredChoices, STORAGE_KEYS as RECORDING_STORAGE_KEYS } from '../choices/recordingChoices';
import type { DialogFlags, EditorState } from './types';

export const STORAGE_KEYS = { ...RECORDING_STORAGE_KEYS, previewSplit: SPLIT_STORAGE_KEY } as const;

export { clampSplitRatio, DEFAULT_SPLIT_RATIO };
export const UNDO_LIMIT = 50;
export const INITIAL_TRIM = Object.freeze({ inTimeMs: 0, outTimeMs: 60000 });

export const CLOSED_DIALOGS: DialogFlags = Object.freeze({
  export: false,
  projectsLibrary: false,
  recordingSetup: false,
  newProject: false,
  support: false,
  saveChanges: false,
  webcamMenu: false,
});

export type ReadableStorage = Pick<Storage, 'getItem'>;

function storedSplit(text: string | null): number {
  const value = text === null ? NaN : Number(text);
  return Number.isFinite(value) && text !== '' ? clampSplitRatio(value) : DEFAULT_SPLIT_RATIO;
}

export function createInitialState(storage: ReadableStorage | null, nowMs: number, version = '1.2.2'): EditorState {
  const get = (key: string) => {
    try {
      return storage?.getItem(key) ?? null;
    } catch {
      return null;
    }
  };
  const choices = readStoredChoices({ getItem: get });
  return {
    appStatus: { is_recording: false, is_paused: false, duration_secs: 0, version },
    captureSources: choices.captureSources,
    selectedSourceId: choices.selectedSourceId,
    audioDevices: choices.audioDevices,
    selectedMic: choices.selectedMic,
    micEnabled: choices.micEnabled,
    systemAudioEnabled: choices.systemAudioEnabled,
    webcamDevices: choices.webcamDevices,
    selectedWebcam: choices.selectedWebcam,
    webcamEnabled: choices.webcamEnabled,
    fps: choices.fps,
    resolution: choices.resolution,
    mode: 'record',
    scenes: [],
    keyframes: [],
    cuts: [],
    trimRange: { ...INITIAL_TRIM },
    trackingEvents: [],
    trackingEventsInDocument: false,
    currentTimeMs: 0,
    isPlaying: false,
    seekTimeMs: null,
    previewCutRange: null,
    undoStack: [],
    redoStack: [],
    canvasConfig: { ...DEFAULT_CANVAS_CONFIG, webcamPosition: { ...DEFAULT_CANVAS_CONFIG.webcamPosition } },
    audioConfig: { ...DEFAULT_AUDIO_CONFIG },
    bgCategory: 'graceful',
    projectId: newProjectId(nowMs),
    projectName: 'Untitled Project',
    projectNameField: '',
    projectPath: null,
    saveStatus: 'saved',
    createdAt: null,
    customOutputDir: choices.customOutputDir,
    previewSplitRatio: storedSplit(get(STORAGE_KEYS.previewSplit)),
    pendingAction: null,
    countdown: null,
    recordingPhase: 'idle',
    isProcessing: false,
    isStopping: false,
    panelsOpen: { settings: true, shortcuts: false, canvas: true, cursor: false, webcam: false, audio: false },
    dialogs: { ...CLOSED_DIALOGS },
    damagedDocument: null,
    revision: 0,
    savedRevision: 0,
    projectEpoch: 0,
    gesture: null,
  };
}

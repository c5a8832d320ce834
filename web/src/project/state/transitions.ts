// Pure state transitions of the editor: each takes the state and returns the
// next one. Edits of saved values bump the revision that autosave follows;
// timeline edits take undo snapshots, one per call or one per gesture.
import { totalDurationMs, type OpenedDocument } from '../model/document';
import { newProjectId } from '../model/ids';
import { keyframesAfterCanvasClick } from '../model/keyframes';
import { loadableUrl, mediaPath, toForwardSlashes } from '../model/mediaSrc';
import { playStartMs, skipCuts } from '../model/exportedRange';
import { trimAfterLengthReport } from '../model/timing';
import type { AudioConfig, CanvasConfig, Cut, Keyframe, Scene, TrackingEvent, TrimRange } from '../model/types';
import { importedRangesOf, withImportedRange } from '../model/importedRanges';
import { editsAfterAppend, type AppendJoin } from '../session/appendEdits';
import { INITIAL_TRIM, UNDO_LIMIT, clampSplitRatio } from './initialState';
import type { EditorState, PreviewCutRange, UndoSnapshot } from './types';

export type Transition = (state: EditorState) => EditorState;

/**
 * Whether an edit now counts for autosave: a project with scenes, not while a
 * recording is prepared or runs (the finished recording, opened while the
 * veil still shows, is written as usual).
 */
export function editsAreSaved(state: EditorState): boolean {
  const phase = state.recordingPhase;
  return state.scenes.length > 0 && !state.appStatus.is_recording && (phase === 'idle' || phase === 'processing');
}

/**
 * While a recording is prepared, counted down, runs or is finished, nothing
 * may start, open or replace a project: the finished recording would replace
 * it, or the recording would lose its place.
 */
export function recordingBusy(state: EditorState): boolean {
  return state.recordingPhase !== 'idle' || state.appStatus.is_recording || state.isProcessing || state.countdown !== null;
}

/** Marks a user edit of a saved value. */
export function markEdited(state: EditorState): EditorState {
  if (!editsAreSaved(state)) return state;
  return { ...state, revision: state.revision + 1, saveStatus: state.saveStatus === 'saving' ? 'saving' : 'unsaved' };
}

/** The state just applied is what is on disk (or needs no write). */
export function markBaseline(state: EditorState): EditorState {
  return { ...state, savedRevision: state.revision, saveStatus: 'saved' };
}

export const snapshotOf = (state: EditorState): UndoSnapshot => ({
  cuts: state.cuts,
  keyframes: state.keyframes,
  trimRange: state.trimRange,
});

function pushSnapshot(stack: UndoSnapshot[], snapshot: UndoSnapshot): UndoSnapshot[] {
  const next = [...stack, snapshot];
  return next.length > UNDO_LIMIT ? next.slice(next.length - UNDO_LIMIT) : next;
}

/**
 * Records the undo stop of a timeline change: per call, or once for an open
 * gesture. A new stop ends the redo history: what was undone is gone.
 */
function withUndoStop(state: EditorState): EditorState {
  if (!state.gesture) return { ...state, undoStack: pushSnapshot(state.undoStack, snapshotOf(state)), redoStack: [] };
  if (state.gesture.pushed) return state;
  return {
    ...state,
    undoStack: pushSnapshot(state.undoStack, state.gesture.snapshot),
    redoStack: [],
    gesture: { ...state.gesture, pushed: true },
  };
}

function timelineEdit(state: EditorState, change: Partial<UndoSnapshot>): EditorState {
  return markEdited({ ...withUndoStop(state), ...change });
}

export const setKeyframes = (keyframes: Keyframe[]): Transition => (s) => timelineEdit(s, { keyframes });
/**
 * A paused position that a cut now removes moves to the cut's end: the
 * preview then shows the first frame the export holds there, not one of the
 * removed stretch.
 */
function outOfCuts(s: EditorState): EditorState {
  if (s.isPlaying) return s;
  const at = skipCuts(s.currentTimeMs, s.cuts);
  return at === s.currentTimeMs ? s : { ...s, currentTimeMs: at, seekTimeMs: at, previewCutRange: null };
}

export const setCuts = (cuts: Cut[]): Transition => (s) => outOfCuts(timelineEdit(s, { cuts }));
export const setTrimRange = (trimRange: TrimRange): Transition => (s) => timelineEdit(s, { trimRange });

export const beginGesture: Transition = (s) => ({ ...s, gesture: { snapshot: snapshotOf(s), pushed: false } });
export const commitGesture: Transition = (s) => (s.gesture ? { ...s, gesture: null } : s);

export const undo: Transition = (s) => {
  if (s.undoStack.length === 0) return s;
  const snapshot = s.undoStack[s.undoStack.length - 1];
  return markEdited({
    ...s,
    ...snapshot,
    undoStack: s.undoStack.slice(0, -1),
    redoStack: pushSnapshot(s.redoStack, snapshotOf(s)),
    gesture: null,
  });
};

/** Undo's mirror: the state undo left becomes an undo stop again. */
export const redo: Transition = (s) => {
  if (s.redoStack.length === 0) return s;
  const snapshot = s.redoStack[s.redoStack.length - 1];
  return markEdited({
    ...s,
    ...snapshot,
    redoStack: s.redoStack.slice(0, -1),
    undoStack: pushSnapshot(s.undoStack, snapshotOf(s)),
    gesture: null,
  });
};

export const setCanvas = (partial: Partial<CanvasConfig>): Transition => (s) =>
  markEdited({ ...s, canvasConfig: { ...s.canvasConfig, ...partial } });

export const setAudio = (partial: Partial<AudioConfig>): Transition => (s) =>
  markEdited({ ...s, audioConfig: { ...s.audioConfig, ...partial } });

export const renameProject = (name: string): Transition => (s) => {
  if (name === s.projectName) return s;
  const renamed = { ...s, projectName: name };
  // Without scenes there is nothing to write yet: the name goes with the first save.
  return markEdited(renamed);
};

/** The preview's clock report (current and total seconds). */
export const timeUpdate = (currentSecs: number, totalSecs: number): Transition => (s) => {
  let next = s;
  if (!s.isPlaying && Number.isFinite(currentSecs)) {
    const currentTimeMs = Math.round(currentSecs * 1000);
    if (currentTimeMs !== s.currentTimeMs) next = { ...next, currentTimeMs };
  }
  if (totalSecs > 0) {
    if (Math.abs(totalSecs - next.appStatus.duration_secs) > 0.5) {
      next = { ...next, appStatus: { ...next.appStatus, duration_secs: Math.round(totalSecs) } };
    }
    // Keeps the out point within the true length; an out point the user set stays.
    const trimRange = trimAfterLengthReport(next.trimRange, Math.round(totalSecs * 1000), totalDurationMs(next.scenes));
    if (trimRange !== next.trimRange) next = { ...next, trimRange };
  }
  return next;
};

/** A click on the canvas at the preview clock's time. No undo stop, but a new edit all the same: redo ends. */
export const addKeyframeAt = (timeMs: number, focalX: number, focalY: number, nowMs: number): Transition => (s) =>
  markEdited({ ...s, redoStack: [], keyframes: keyframesAfterCanvasClick(s.keyframes, Math.round(timeMs), focalX, focalY, nowMs) });

/** The preview's clock where it rests: the position every action uses. */
export const settlePosition = (clockMs: number): Transition => (s) => {
  const currentTimeMs = Math.max(0, Math.round(clockMs));
  return currentTimeMs === s.currentTimeMs ? s : { ...s, currentTimeMs };
};

export const seek = (timeMs: number): Transition => (s) => ({
  ...s,
  previewCutRange: null,
  currentTimeMs: timeMs,
  seekTimeMs: timeMs,
});

export const previewCut = (range: PreviewCutRange): Transition => (s) => ({
  ...s,
  previewCutRange: { startMs: range.startMs, endMs: range.endMs },
  isPlaying: true,
  seekTimeMs: range.startMs,
});

export const setSplitRatio = (ratio: number): Transition => (s) => ({ ...s, previewSplitRatio: clampSplitRatio(ratio) });

/** The open project is replaced: nothing of the old one may be saved, undone or shown. */
function replaceProject(s: EditorState): EditorState {
  return { ...s, undoStack: [], redoStack: [], gesture: null, previewCutRange: null, seekTimeMs: null, projectEpoch: s.projectEpoch + 1 };
}

/** Start of a recording: the open scenes and everything made from them go. */
export const resetForRecording: Transition = (s) => ({
  ...replaceProject(s),
  scenes: [],
  keyframes: [],
  cuts: [],
  trackingEvents: [],
  trackingEventsInDocument: false,
  trimRange: { ...INITIAL_TRIM },
  currentTimeMs: 0,
  isPlaying: false,
  mode: 'record',
  // Nothing of the new recording may be written over the previous project's file.
  projectPath: null,
});

/** A new, empty project (saved: there is nothing to write). */
export const newProject = (nowMs: number, name?: string): Transition => (s) =>
  markBaseline({
    ...resetForRecording(s),
    projectName: name ?? s.projectName,
    projectNameField: name ?? s.projectNameField,
    projectId: newProjectId(nowMs),
    projectPath: null,
    createdAt: null,
  });

export interface RecordedSession {
  scene: Scene;
  /** Replace the events only when the session has some. */
  trackingEvents: TrackingEvent[] | null;
  keyframes: Keyframe[];
}

/** A session folder became the only scene; it still has to be written (autosave). */
export const recordedSessionLoaded = (session: RecordedSession): Transition => (s) => {
  const opened: EditorState = {
    ...replaceProject(s),
    scenes: [session.scene],
    trimRange: { inTimeMs: 0, outTimeMs: session.scene.durationMs },
    trackingEvents: session.trackingEvents ?? s.trackingEvents,
    trackingEventsInDocument: false,
    keyframes: session.keyframes,
    cuts: [],
  };
  return { ...opened, revision: opened.revision + 1, saveStatus: 'unsaved' };
};

/** What was joined onto the session: where it begins, and whether it is an imported clip. */
export interface AppendedPart {
  joinMs: number;
  /** An imported clip: no tracked input of its own, so no zooms and nothing of the pointer drawn over it. */
  imported: boolean;
}

/**
 * The open session folder grew (a video or a second take joined onto its
 * end) and became the one scene again. The project stays the same project:
 * its identity, its edits and its undo history remain; `session.keyframes`
 * are the appended part's own. It still has to be written (autosave).
 */
export const sessionAppended = (session: RecordedSession, part: AppendedPart): Transition => (s) => {
  const join: AppendJoin = { oldEndMs: totalDurationMs(s.scenes), newEndMs: session.scene.durationMs, joinMs: part.joinMs };
  const previous = s.scenes[s.scenes.length - 1];
  const importedRanges = part.imported ? withImportedRange(previous, part.joinMs, join.newEndMs) : importedRangesOf(previous);
  const scene: Scene = importedRanges.length > 0 ? { ...session.scene, importedRanges } : session.scene;
  // The media cannot be taken back out, so the append is no undo step; every
  // step kept reads as the project did, with the appended part.
  const grow = (edits: UndoSnapshot) => editsAfterAppend(edits, join, session.keyframes);
  const grown: EditorState = {
    ...s,
    ...grow(snapshotOf(s)),
    undoStack: s.undoStack.map(grow),
    redoStack: s.redoStack.map(grow),
    gesture: null,
    scenes: [scene],
    trackingEvents: session.trackingEvents ?? s.trackingEvents,
    trackingEventsInDocument: false,
    previewCutRange: null,
    seekTimeMs: null,
  };
  return { ...grown, revision: grown.revision + 1, saveStatus: 'unsaved' };
};

const folderKey = (path: string) => toForwardSlashes(path).replace(/\/+$/, '');

/**
 * A session's mixed video was made after its recording was opened: scenes
 * that play its raw screen video play the mixed one instead (with the sound
 * the export holds), and the next save names it.
 */
export const sessionVideoFinished = (sessionDir: string, videoPath: string, nowMs: number): Transition => (s) => {
  const folder = folderKey(sessionDir);
  let changed = false;
  const scenes = s.scenes.map((scene) => {
    if (folderKey(scene.sessionDir) !== folder || !mediaPath(scene.videoSrc).endsWith('/raw_screen.mp4')) return scene;
    changed = true;
    return { ...scene, videoSrc: loadableUrl(toForwardSlashes(videoPath), nowMs) };
  });
  return changed ? markEdited({ ...s, scenes }) : s;
};

/** A project document was opened: applied at once, and it is the saved state. */
export const projectOpened = (
  doc: OpenedDocument,
  path: string,
  trackingEvents: TrackingEvent[],
  trackingEventsInDocument = false,
): Transition => (s) => {
  const totalMs = totalDurationMs(doc.scenes);
  // The project opens where its export begins: the in point, past any cut there.
  const startMs = totalMs > 0 ? Math.min(playStartMs(0, doc.trimRange, doc.cuts), totalMs) : 0;
  return markBaseline({
    ...replaceProject(s),
    projectId: doc.projectId,
    projectName: doc.projectName,
    // The field shows the opened project's name; the next recording takes it unless it is changed.
    projectNameField: doc.projectName,
    projectPath: path,
    createdAt: doc.createdAt,
    canvasConfig: doc.canvasConfig,
    audioConfig: doc.audioConfig,
    scenes: doc.scenes,
    keyframes: doc.keyframes,
    cuts: doc.cuts,
    trimRange: doc.trimRange,
    trackingEvents,
    trackingEventsInDocument,
    currentTimeMs: startMs,
    seekTimeMs: startMs > 0 ? startMs : null,
    mode: 'edit',
  });
};

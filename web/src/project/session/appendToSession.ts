// Growing the open session: a video file or a second take is joined onto the
// end of its folder natively (which also makes the folder's mixed video
// again), then the folder is opened again as the one scene. The project stays
// the same project: its name, id, path, look, edits and undo history.
//
// An append is not an undo step: taking the join back out of the files would
// mean keeping a copy of the session's media (hours of recording) for every
// append. The user is told so before it starts.
import { totalDurationMs } from '../model/document';
import { joinPath, toForwardSlashes } from '../model/mediaSrc';
import { errorMessage, type StoreCore } from '../state/core';
import type { EditorState } from '../state/types';
import { loadRecordedSession } from './loadRecordedSession';

export const VIDEO_FILTER = { name: 'Video', extensions: ['mp4', 'mov', 'webm', 'mkv', 'avi'] };
export const IMPORT_TOAST = 'import-video';
export const APPEND_WARNING = 'Appending cannot be undone';
export const APPEND_WARNING_TOAST = 'append-warning';

/** Said before an append starts. */
export function warnAppendIsFinal(core: StoreCore): void {
  core.deps.notify.warning(APPEND_WARNING, { id: APPEND_WARNING_TOAST });
}

/**
 * Where the appended part will begin: the length of the screen recording the
 * native join puts it behind, else the project's length.
 */
async function joinPointMs(core: StoreCore, targetDir: string): Promise<number> {
  const seconds = await core.deps.getVideoDuration(joinPath(toForwardSlashes(targetDir), 'raw_screen.mp4')).catch(() => 0);
  return seconds > 0 ? Math.floor(seconds * 1000) : totalDurationMs(core.getState().scenes);
}

/** The session folder the appends grow: that of the last scene; empty without scenes. */
export function appendTargetOf(state: Pick<EditorState, 'scenes'>): string {
  const last = state.scenes[state.scenes.length - 1];
  return typeof last?.sessionDir === 'string' ? last.sessionDir : '';
}

const wholeSecondsUp = (seconds: unknown) => (typeof seconds === 'number' && Number.isFinite(seconds) ? Math.ceil(seconds) : 0);

/** Asks for a video and joins it onto the open session; true when it was joined and opened. */
export async function importVideoIntoSession(core: StoreCore): Promise<boolean> {
  const { deps } = core;
  const target = appendTargetOf(core.getState());
  if (!target) return false;
  warnAppendIsFinal(core);
  let chosen: string | null;
  try {
    chosen = await deps.openDialog({ title: 'Import Video', filters: [VIDEO_FILTER], directory: false, multiple: false });
  } catch (error) {
    console.error('Import error', error);
    return false;
  }
  if (!chosen) return false;
  deps.notify.loading('Importing and converting video (this may take a few seconds)...', { id: IMPORT_TOAST });
  try {
    const joinMs = await joinPointMs(core, target);
    const seconds = await deps.commands.appendImportedVideo(target, chosen);
    await loadRecordedSession(core, target, 'import', undefined, { joinMs, imported: true });
    const durationSecs = wholeSecondsUp(seconds);
    core.apply((s) => ({ ...s, appStatus: { ...s.appStatus, duration_secs: durationSecs } }));
    deps.notify.dismiss(IMPORT_TOAST);
    deps.notify.success('Video imported successfully!');
    return true;
  } catch (error) {
    deps.notify.dismiss(IMPORT_TOAST);
    deps.notify.error(`Failed to import video: ${errorMessage(error)}`);
    console.error('Import error', error);
    return false;
  }
}

/**
 * Joins a finished take (`sourceDir`) onto `targetDir` and opens the grown
 * folder as the one scene. Throws when the native join failed; the open
 * project is then as it was.
 */
export async function appendRecordedSessionTo(core: StoreCore, targetDir: string, sourceDir: string): Promise<void> {
  console.log('[Tavlet] Appending new scene on disk...', targetDir, sourceDir);
  const joinMs = await joinPointMs(core, targetDir);
  await core.deps.commands.appendRecordedSession(targetDir, sourceDir);
  await loadRecordedSession(core, targetDir, 'record', undefined, { joinMs, imported: false });
}

// Writing the project document: explicit save, save as and autosave share one
// queue, so writes reach the disk in the order they were asked for and the
// newest edits always land last. Each write records the revision it holds;
// "Saved" shows only when that revision is the current one.
import { buildProjectDocument, serializeProjectDocument, UNTITLED_PROJECT } from '../model/document';
import { joinPath, toForwardSlashes } from '../model/mediaSrc';
import { errorMessage, type StoreCore } from '../state/core';
import { editsAreSaved } from '../state/transitions';
import type { EditorState, SaveStatus } from '../state/types';

export const AUTOSAVE_DELAY_MS = 1500;
const AUTOSAVE_FAILED_TOAST = 'autosave-failed';
export const PROJECT_FILE_NAME = 'project.tavletproj';
export const PROJECT_FILTER = { name: 'Tavlet Project', extensions: ['tavletproj', 'json'] };

type Outcome = { ok: true; path: string } | { ok: false; error: unknown } | { ok: 'skipped' };

/** The file name Save As offers: unsafe characters become '_'. */
export function saveAsFileName(projectName: string): string {
  const name = projectName || UNTITLED_PROJECT;
  return `${name.replace(/[^A-Za-z0-9_\-\u0600-\u06FF]/gu, '_')}.tavletproj`;
}

export function saveAsDefaultPath(state: EditorState): string {
  const fileName = saveAsFileName(state.projectName);
  const folder = state.customOutputDir || (state.scenes[0] ? toForwardSlashes(state.scenes[0].sessionDir) : '');
  const trimmed = folder.replace(/\/+$/, '');
  return folder ? `${trimmed}/${fileName}` : fileName;
}

function defaultTarget(state: EditorState): string {
  if (state.projectPath) return state.projectPath;
  const last = state.scenes[state.scenes.length - 1];
  return joinPath(last.sessionDir, PROJECT_FILE_NAME);
}

export class ProjectSaver {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private queue: Promise<unknown> = Promise.resolve();
  private explicitRunning = 0;

  constructor(private readonly core: StoreCore) {}

  /** (Re)starts the autosave delay; a further edit within it starts it again. */
  scheduleAutosave(): void {
    this.cancelAutosave();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.autosave();
    }, AUTOSAVE_DELAY_MS);
  }

  cancelAutosave(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  dispose(): void {
    this.cancelAutosave();
  }

  private status(state: EditorState): SaveStatus {
    if (this.explicitRunning > 0) return 'saving';
    return state.savedRevision >= state.revision ? 'saved' : 'unsaved';
  }

  private async autosave(): Promise<void> {
    const outcome = await this.enqueue(undefined, false);
    if (outcome.ok !== false) return;
    console.warn('Auto-save failed:', outcome.error);
    // Said in the page (one toast, replaced by the next failure): a full disk
    // must never leave the user believing the edits are on disk.
    this.core.deps.notify.error(
      `Auto-save failed: ${errorMessage(outcome.error)}. Your latest changes are not saved yet.`,
      { id: AUTOSAVE_FAILED_TOAST },
    );
  }

  /** The document is built when its turn in the queue comes, from the newest state. */
  private enqueue(path: string | undefined, explicit: boolean): Promise<Outcome> {
    const run = () => this.write(path, explicit);
    const next = this.queue.then(run, run);
    this.queue = next.catch(() => undefined);
    return next;
  }

  private async write(path: string | undefined, explicit: boolean): Promise<Outcome> {
    const state = this.core.getState();
    if (state.scenes.length === 0) return { ok: 'skipped' };
    if (!explicit && (!editsAreSaved(state) || state.savedRevision >= state.revision)) return { ok: 'skipped' };
    const { deps } = this.core;
    const nowIso = new Date(deps.now()).toISOString();
    const doc = buildProjectDocument(state, nowIso);
    const target = path ?? defaultTarget(state);
    const { revision, projectEpoch } = state;
    try {
      const stored = await deps.commands.saveProjectData(target, serializeProjectDocument(doc));
      const storedPath = typeof stored === 'string' && stored !== '' ? stored : target;
      this.core.apply((s) => {
        // A result for a project that is no longer open changes nothing.
        if (s.projectEpoch !== projectEpoch) return s;
        const next = { ...s, projectPath: storedPath, createdAt: s.createdAt ?? doc.createdAt, savedRevision: Math.max(s.savedRevision, revision) };
        return { ...next, saveStatus: this.status(next) };
      });
      return { ok: true, path: storedPath };
    } catch (error) {
      return { ok: false, error };
    }
  }

  /** Writes the document to `path`, else the project path, else the session's project file. */
  async save(path?: string): Promise<boolean> {
    const { deps } = this.core;
    if (this.core.getState().scenes.length === 0) {
      deps.notify.error('No active recording session to save. Record or import video first.');
      return false;
    }
    const epoch = this.core.getState().projectEpoch;
    this.explicitRunning += 1;
    this.core.apply((s) => ({ ...s, saveStatus: 'saving' }));
    // The explicit write carries the same edits a pending autosave would.
    this.cancelAutosave();
    const outcome = await this.enqueue(path, true);
    this.explicitRunning -= 1;
    // Another project was opened meanwhile: its status is not this save's.
    if (this.core.getState().projectEpoch !== epoch) return outcome.ok === true;
    if (outcome.ok === true) {
      this.core.apply((s) => ({ ...s, saveStatus: this.status(s) }));
      deps.notify.success(`Project "${this.core.getState().projectName}" saved!`);
      return true;
    }
    this.core.apply((s) => ({ ...s, saveStatus: this.explicitRunning > 0 ? 'saving' : 'unsaved' }));
    const error = outcome.ok === false ? outcome.error : new Error('No active recording session to save.');
    console.error('Save project error:', error);
    deps.notify.error(`Failed to save project: ${errorMessage(error)}`);
    return false;
  }

  /** Asks for a path, then saves there. */
  async saveAs(): Promise<boolean> {
    const state = this.core.getState();
    const { deps } = this.core;
    if (state.scenes.length === 0) {
      deps.notify.error('No active recording session to save.');
      return false;
    }
    let chosen: string | null;
    try {
      chosen = await deps.saveDialog({ filters: [PROJECT_FILTER], defaultPath: saveAsDefaultPath(state) });
    } catch (error) {
      console.error('Save As dialog error:', error);
      return false;
    }
    if (!chosen) return false;
    return this.save(chosen);
  }
}

// The save-changes guard: actions that would replace or close the open
// project either run at once or wait behind the "Save changes?" dialog.
import type { StoreCore } from '../state/core';
import type { PendingAction } from '../state/types';

export interface GuardedOperations {
  /** The new-project dialog. */
  openNewProjectDialog(): void;
  /** Opens the recording setup for a new recording (the flow empties the project once it is prepared). */
  newProjectForRecording(): void;
  openRecordingSetup(): void;
  openProjectFile(): Promise<void>;
  loadProject(path: string): Promise<boolean>;
  closeLibrary(): void;
  executeCloseApp(): Promise<void>;
  saveAs(): Promise<boolean>;
}

export class SaveGuard {
  constructor(
    private readonly core: StoreCore,
    private readonly ops: GuardedOperations,
  ) {}

  private hasScenes(): boolean {
    return this.core.getState().scenes.length > 0;
  }

  /** Stores the action and opens the dialog. */
  ask(pending: PendingAction): void {
    this.core.apply((s) => ({ ...s, pendingAction: pending, dialogs: { ...s.dialogs, saveChanges: true } }));
  }

  requestNewProject(): void {
    if (this.hasScenes()) this.ask({ type: 'new_project' });
    else this.ops.openNewProjectDialog();
  }

  requestRecord(): void {
    if (this.hasScenes()) this.ask({ type: 'new_project', startRecordingDirectly: true });
    else this.ops.openRecordingSetup();
  }

  requestOpenFile(): void {
    if (this.hasScenes()) this.ask({ type: 'open_file_dialog' });
    else void this.ops.openProjectFile();
  }

  requestOpenLibraryEntry(path: string): void {
    const state = this.core.getState();
    if (path === state.projectPath) {
      this.ops.closeLibrary();
    } else if (this.hasScenes()) {
      this.ask({ type: 'open_project_path', path });
    } else {
      this.ops.closeLibrary();
      void this.ops.loadProject(path);
    }
  }

  requestClose(): void {
    const { saveStatus } = this.core.getState();
    console.log('[Tavlet] Close button clicked, saveStatus:', saveStatus);
    // "Saving" counts too: the edits being written are not on disk yet.
    if (saveStatus !== 'saved') this.ask({ type: 'close' });
    else void this.ops.executeCloseApp();
  }

  private takePending(): PendingAction | null {
    const pending = this.core.getState().pendingAction;
    this.core.apply((s) => ({ ...s, pendingAction: null, dialogs: { ...s.dialogs, saveChanges: false } }));
    return pending;
  }

  private run(pending: PendingAction | null): void {
    if (!pending) return;
    switch (pending.type) {
      case 'close':
        void this.ops.executeCloseApp();
        break;
      case 'new_project':
        if (pending.startRecordingDirectly) this.ops.newProjectForRecording();
        else this.ops.openNewProjectDialog();
        break;
      case 'open_file_dialog':
        void this.ops.openProjectFile();
        break;
      case 'open_project_path':
        this.ops.closeLibrary();
        void this.ops.loadProject(pending.path);
        break;
    }
  }

  /** "Save": Save As; the dialog stays open (with its action) when that did not write. */
  async answerSave(): Promise<boolean> {
    const saved = await this.ops.saveAs();
    if (!saved) return false;
    this.run(this.takePending());
    return true;
  }

  answerDontSave(): void {
    this.run(this.takePending());
  }

  answerCancel(): void {
    this.takePending();
  }
}

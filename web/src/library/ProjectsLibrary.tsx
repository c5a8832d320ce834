import { FileUp, FolderKanban, Loader2, Plus, Search, Video, X } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';

import type { ProjectEntry } from '../api/types';
import { ConfirmDialog, useModalFocus } from '../ui';
import { filterEntries, projectCountLabel } from './libraryModel';
import { ProjectCard } from './ProjectCard';
import { useLibraryEntries } from './useLibraryEntries';
import { useProgressiveCount } from './useProgressiveCount';

export interface ProjectsLibraryProps {
  isOpen: boolean;
  onClose(): void;
  /** A card was chosen (the library has closed itself first). */
  onSelectProject(entry: ProjectEntry): void;
  onNewProject(): void;
  onOpenProjectFile(): void;
  /** The session folder of the editor's last scene; none without scenes. */
  currentProjectSessionDir?: string | null;
}

function EmptyState(props: { searching: boolean; onNew(): void; onBrowse(): void }) {
  return (
    <div className="flex flex-col items-center justify-center gap-3 py-16 text-center">
      <Video className="h-10 w-10 text-text-muted" />
      <h3 className="text-base font-semibold text-text-primary">
        {props.searching ? 'No projects match your search' : 'No saved projects yet'}
      </h3>
      <p className="max-w-sm text-sm text-text-secondary">
        {props.searching
          ? 'Try searching for a different term or clear the filter.'
          : 'Start a screen recording or open an existing project file to begin editing.'}
      </p>
      <div className="mt-2 flex gap-2">
        <button type="button" onClick={props.onNew} className="btn-secondary !border-accent/40 !bg-accent/90 hover:!bg-accent">
          <Plus className="h-4 w-4" /> Start New Recording
        </button>
        <button type="button" onClick={props.onBrowse} className="btn-secondary">
          <FileUp className="h-4 w-4" /> Browse .tavletproj File
        </button>
      </div>
    </div>
  );
}

export function ProjectsLibrary(props: ProjectsLibraryProps) {
  const { isOpen, onClose } = props;
  const [search, setSearch] = useState('');
  const library = useLibraryEntries(isOpen, props.currentProjectSessionDir);
  const panel = useRef<HTMLDivElement>(null);
  useModalFocus(panel, isOpen, onClose);
  const { onSelectProject } = props;
  const visible = filterEntries(library.entries, search);
  // Closing forgets how far the last listing was drawn.
  const drawn = useProgressiveCount(visible.length, isOpen ? library.loadedAtMs : null);
  const openProject = useCallback(
    (chosen: ProjectEntry) => {
      onClose();
      onSelectProject(chosen);
    },
    [onClose, onSelectProject],
  );

  if (!isOpen) return null;

  const closeThen = (action: () => void) => () => {
    onClose();
    action();
  };
  const newProject = closeThen(props.onNewProject);
  const openFile = closeThen(props.onOpenProjectFile);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-6 backdrop-blur-sm animate-fade-in"
      role="dialog"
      aria-modal="true"
      aria-label="Tavlet Projects Library"
    >
      <div
        ref={panel}
        tabIndex={-1}
        className="flex max-h-full w-full max-w-5xl flex-col overflow-hidden rounded-2xl border border-hairline bg-surface shadow-tooltip outline-none"
      >
        <header className="flex flex-wrap items-start gap-4 border-b border-hairline px-6 py-5">
          <div className="flex h-10 w-10 items-center justify-center rounded-xl bg-violet-500/15 text-violet-300">
            <FolderKanban className="h-5 w-5" />
          </div>
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2">
              <h2 className="text-lg font-bold text-text-primary">Tavlet Projects Library</h2>
              <span className="rounded-full bg-surface-200 px-2 py-0.5 text-[11px] font-semibold text-text-secondary">
                {projectCountLabel(library.entries.length)}
              </span>
            </div>
            <p className="text-sm text-text-secondary">
              Manage, open, duplicate, or continue editing your recorded sessions
            </p>
          </div>
          <div className="flex items-center gap-2">
            <button type="button" onClick={newProject} className="btn-secondary">
              <Plus className="h-4 w-4" /> New Recording
            </button>
            <button type="button" onClick={openFile} className="btn-secondary">
              <FileUp className="h-4 w-4" /> Open Project File...
            </button>
            <button type="button" onClick={onClose} className="btn-icon" title="Close" aria-label="Close">
              <X className="h-4 w-4" />
            </button>
          </div>
        </header>

        <div className="flex flex-wrap items-center gap-3 border-b border-hairline px-6 py-3">
          <div className="relative min-w-[240px] flex-1">
            <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-text-muted" />
            <input
              type="text"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder="Search projects by name or date..."
              className="w-full rounded-lg border border-hairline bg-surface-50 py-2 pl-9 pr-9 text-sm text-text-primary outline-none focus:border-violet-500/60"
            />
            {search && (
              <button
                type="button"
                onClick={() => setSearch('')}
                title="Clear search"
                aria-label="Clear search"
                className="absolute right-2 top-1/2 -translate-y-1/2 rounded p-1 text-text-muted hover:text-text-primary"
              >
                <X className="h-3.5 w-3.5" />
              </button>
            )}
          </div>
          <span className="text-xs text-text-muted">Auto-saved recording studio projects</span>
        </div>

        <div className="custom-scrollbar min-h-[240px] flex-1 overflow-y-auto px-6 py-5">
          {library.loading ? (
            <div className="flex flex-col items-center justify-center gap-3 py-16 text-text-secondary">
              <Loader2 className="h-8 w-8 animate-spin" />
              <span className="text-sm">Scanning project directory...</span>
            </div>
          ) : visible.length === 0 ? (
            <EmptyState searching={search.trim() !== ''} onNew={newProject} onBrowse={openFile} />
          ) : (
            <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3">
              {visible.slice(0, drawn).map((entry) => (
                <ProjectCard
                  key={entry.session_dir}
                  entry={entry}
                  loadedAtMs={library.loadedAtMs}
                  isActive={!!props.currentProjectSessionDir && entry.session_dir === props.currentProjectSessionDir}
                  isDeleting={library.deletingDir === entry.session_dir}
                  isDuplicating={library.duplicatingDir === entry.session_dir}
                  onOpen={openProject}
                  onReveal={library.reveal}
                  onDuplicate={library.duplicate}
                  onDelete={library.remove}
                />
              ))}
            </div>
          )}
        </div>
      </div>
      <ConfirmDialog
        open={library.pendingDelete !== null}
        title="Delete Project"
        confirmLabel="Delete"
        danger
        onConfirm={() => void library.confirmDelete()}
        onCancel={library.cancelDelete}
        layerClassName="z-[60]"
      >
        {`Are you sure you want to permanently delete "${library.pendingDelete?.name ?? ''}"?`}
      </ConfirmDialog>
    </div>
  );
}

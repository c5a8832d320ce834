// The editor's title bar. The window keeps its native frame, whose title bar
// moves, minimises, maximises and closes it (the close goes through the
// editor's guard); this bar holds the program's own controls only.
import { FolderKanban, LifeBuoy, Settings } from 'lucide-react';
import type { ReactNode } from 'react';

import logo from '../../assets/logo.jpeg';

export type EditorModeName = 'record' | 'edit';

export interface TitleBarProps {
  mode: EditorModeName;
  onModeChange(mode: EditorModeName): void;
  isRecording: boolean;
  /** The `ProjectMenu`; hidden while recording. */
  projectMenu?: ReactNode;
  onOpenLibrary(): void;
  onOpenSupport(): void;
  /** The settings button: brings the inspector's Settings section into view. */
  onOpenSettings(): void;
}

const MODES: { mode: EditorModeName; label: string }[] = [
  { mode: 'record', label: 'Record' },
  { mode: 'edit', label: 'Edit' },
];

export function TitleBar(props: TitleBarProps) {
  return (
    <header
      id="titlebar"
      className="flex h-12 shrink-0 items-center justify-between gap-3 border-b border-hairline bg-surface px-3"
    >
      <div className="flex min-w-0 items-center gap-2">
        <img src={logo} alt="Tavlet" className="h-6 w-6 rounded shadow-glow-sm" />
        <span className="text-sm font-bold tracking-tight">Tavlet</span>
        {!props.isRecording && props.projectMenu && (
          <>
            <span className="mx-1 hidden h-5 w-px bg-hairline-hover md:block" />
            {props.projectMenu}
          </>
        )}
      </div>

      <div className="flex items-center gap-2">
        <div className="flex rounded-lg border border-hairline bg-surface-100 p-0.5" role="tablist" aria-label="Mode">
          {MODES.map(({ mode, label }) => (
            <button
              key={mode}
              id={`tab-${mode}`}
              type="button"
              role="tab"
              aria-selected={props.mode === mode}
              onClick={() => props.onModeChange(mode)}
              className={`h-7 rounded-md px-3 text-xs font-semibold transition-colors ${
                props.mode === mode ? 'bg-surface-300 text-text-primary shadow' : 'text-text-secondary hover:text-text-primary'
              }`}
            >
              {label}
            </button>
          ))}
        </div>
        {!props.isRecording && (
          <button
            id="open-projects-library-btn"
            type="button"
            title="Projects Library (Ctrl+P)"
            onClick={props.onOpenLibrary}
            className="flex h-8 items-center gap-1.5 rounded-lg border border-hairline bg-surface-100 px-3 text-xs font-semibold text-text-primary hover:bg-surface-200"
          >
            <FolderKanban className="h-3.5 w-3.5 text-violet-300" /> My Projects
          </button>
        )}
      </div>

      <div className="flex items-center gap-1">
        <button
          id="support-btn"
          type="button"
          title="Help & User Support"
          onClick={props.onOpenSupport}
          className="flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-xs font-semibold text-emerald-400 hover:bg-emerald-500/10"
        >
          <LifeBuoy className="h-3.5 w-3.5" /> Support
        </button>
        <button
          id="settings-btn"
          type="button"
          title="Settings"
          aria-label="Settings"
          onClick={props.onOpenSettings}
          className="btn-icon"
        >
          <Settings className="h-4 w-4" />
        </button>
      </div>
    </header>
  );
}

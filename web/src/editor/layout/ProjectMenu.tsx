import { ChevronDown, Clapperboard, FilePlus2, FileVideo, FolderOpen, FolderSearch, Library, Save, SaveAll, ShieldCheck } from 'lucide-react';
import { useState, type ReactNode } from 'react';

import { PrivacyPage } from '../../support/PrivacyPage';
import { useMenuButton } from '../../ui/useMenuButton';
import { ProjectNameField } from './ProjectNameField';

export type SaveStatusText = 'saved' | 'saving' | 'unsaved' | string;

export interface ProjectMenuProps {
  projectName: string;
  onRenameProject(name: string): void;
  saveStatus: SaveStatusText;
  onSave(): void;
  onSaveAs(): void;
  onOpen(): void;
  onNew(): void;
  onOpenLibrary(): void;
  /** Given only while the editor holds scenes. */
  onRevealInExplorer?: () => void;
  /** "Import Video…" and "Append Recording": join a video or a new take onto the open session. */
  onImportVideo(): void;
  onAppendRecording(): void;
  /** A recorded session is open and nothing records or exports. */
  canAppend: boolean;
  isRecording: boolean;
  /** The application version, shown on the privacy page. */
  version: string;
}

interface Item {
  label: string;
  hint?: string;
  icon: ReactNode;
  run(): void;
  disabled?: boolean;
}

function SaveStatusBadge({ status }: { status: SaveStatusText }) {
  const [dot, text] =
    status === 'saved'
      ? ['bg-emerald-400', 'Saved']
      : status === 'saving'
        ? ['bg-amber-400 animate-pulse', 'Saving...']
        : ['bg-amber-400', 'Unsaved'];
  return (
    <span className="flex items-center gap-1.5 text-[11px] text-text-secondary" data-testid="save-status">
      <span className={`h-1.5 w-1.5 rounded-full ${dot}`} />
      {text}
    </span>
  );
}

/** The title bar's "Project" drop-down, the editable name and the save status; absent while recording. */
export function ProjectMenu(props: ProjectMenuProps) {
  const menu = useMenuButton();
  const [privacyOpen, setPrivacyOpen] = useState(false);

  if (props.isRecording) return null;

  const icon = 'h-4 w-4';
  const groups: Item[][] = [
    [
      { label: 'New Recording Project', hint: 'Ctrl+N', icon: <FilePlus2 className={icon} />, run: props.onNew },
      { label: 'Open Project File...', hint: 'Ctrl+O', icon: <FolderOpen className={icon} />, run: props.onOpen },
      { label: 'Recent Projects Library', hint: 'Ctrl+P', icon: <Library className={icon} />, run: props.onOpenLibrary },
    ],
    [
      { label: 'Import Video…', icon: <FileVideo className={icon} />, run: props.onImportVideo, disabled: !props.canAppend },
      { label: 'Append Recording', icon: <Clapperboard className={icon} />, run: props.onAppendRecording, disabled: !props.canAppend },
    ],
    [
      { label: 'Save Project', hint: 'Ctrl+S', icon: <Save className={icon} />, run: props.onSave },
      { label: 'Save Project As...', hint: 'Ctrl+Shift+S', icon: <SaveAll className={icon} />, run: props.onSaveAs },
    ],
    [
      ...(props.onRevealInExplorer
        ? [{ label: 'Show Session in File Manager', icon: <FolderSearch className={icon} />, run: props.onRevealInExplorer }]
        : []),
      { label: 'Privacy & Security', icon: <ShieldCheck className={icon} />, run: () => setPrivacyOpen(true) },
    ],
  ];

  return (
    <div {...menu.rootProps} className="relative flex items-center gap-2">
      <button
        {...menu.triggerProps}
        id="file-menu-btn"
        type="button"
        className="flex h-7 items-center gap-1 rounded-md px-2 text-xs font-semibold text-text-secondary hover:bg-surface-200 hover:text-text-primary"
      >
        Project <ChevronDown className="h-3.5 w-3.5" />
      </button>
      <ProjectNameField projectName={props.projectName} onRenameProject={props.onRenameProject} />
      <SaveStatusBadge status={props.saveStatus} />
      {menu.open && (
        <div
          {...menu.menuProps}
          aria-label="Project"
          className="absolute outline-none left-0 top-full z-50 mt-1 w-72 animate-fade-in rounded-xl border border-hairline bg-surface-100 p-1 shadow-tooltip"
        >
          {groups.map((group, index) => (
            <div key={index} className={index > 0 ? 'mt-1 border-t border-hairline pt-1' : undefined}>
              {group.map((item) => (
                <button
                  key={item.label}
                  type="button"
                  role="menuitem"
                  disabled={item.disabled}
                  aria-disabled={item.disabled || undefined}
                  tabIndex={-1}
                  onClick={() => {
                    menu.close(false);
                    item.run();
                  }}
                  className="flex w-full items-center gap-2.5 rounded-lg px-3 py-2 text-left text-sm text-text-primary hover:bg-surface-200 focus:bg-surface-300 focus:outline-none disabled:pointer-events-none disabled:opacity-40"
                >
                  <span className="text-text-secondary">{item.icon}</span>
                  <span className="flex-1 whitespace-nowrap">{item.label}</span>
                  {item.hint && <span className="font-mono text-[10px] text-text-muted">{item.hint}</span>}
                </button>
              ))}
            </div>
          ))}
        </div>
      )}
      <PrivacyPage isOpen={privacyOpen} onClose={() => setPrivacyOpen(false)} version={props.version} />
    </div>
  );
}

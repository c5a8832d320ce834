// Starts a new, empty project: its name, the folder its recordings go to, and
// whether to go straight on to the recording setup.
import { FolderOpen, Sparkles } from 'lucide-react';
import { useEffect, useState } from 'react';
import { toast } from 'sonner';

import { openDialog } from '../../api/dialogs';
import { Button, Dialog } from '../../ui';
import { STORAGE_KEYS } from '../../project/choices/recordingChoices';
import { confirmedProject, proposedProjectName } from './proposedName';

export interface NewProjectDialogProps {
  isOpen: boolean;
  onClose: () => void;
  /** The editor's storage folder; empty for none. */
  defaultLocation: string;
  onConfirm: (name: string, folder: string, startRecording: boolean) => void;
  /** The folder picker; defaults to the native folder dialog. */
  chooseFolder?: (startIn: string) => Promise<string | null>;
}

function nativeFolderDialog(startIn: string): Promise<string | null> {
  return openDialog({ title: 'Select Project Storage Location', directory: true, multiple: false, defaultPath: startIn || undefined });
}

export function NewProjectDialog({ isOpen, onClose, defaultLocation, onConfirm, chooseFolder = nativeFolderDialog }: NewProjectDialogProps) {
  const [name, setName] = useState('');
  const [folder, setFolder] = useState('');

  useEffect(() => {
    if (!isOpen) return undefined;
    setName(proposedProjectName(new Date()));
    setFolder(defaultLocation || localStorage.getItem(STORAGE_KEYS.customOutputDir) || '');
    return undefined;
    // Refilled when the dialog opens, not while it is open.
  }, [isOpen]);

  const confirm = (startRecording: boolean) => {
    const project = confirmedProject(name, folder);
    onConfirm(project.name, project.folder, startRecording);
    onClose();
  };

  const browse = async () => {
    try {
      const chosen = await chooseFolder(folder.trim());
      if (typeof chosen === 'string' && chosen !== '') setFolder(chosen);
    } catch (error) {
      console.error('Browse folder error:', error);
      toast.error('Could not open folder picker');
    }
  };

  return (
    <Dialog
      open={isOpen}
      onClose={onClose}
      closeOnBackdrop={false}
      widthClassName="max-w-[480px]"
      icon={<Sparkles size={16} className="text-violet-300" />}
      title={
        <span className="flex flex-col">
          <span className="flex items-center gap-2">
            New Project
            <span className="rounded bg-violet-500/20 px-1.5 py-0.5 text-[10px] font-semibold uppercase text-violet-300">Create</span>
          </span>
          <span className="text-xs font-normal text-text-secondary">Set project name and storage folder on this computer</span>
        </span>
      }
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="secondary" onClick={() => confirm(false)}>
            Create Workspace
          </Button>
          <Button variant="primary" onClick={() => confirm(true)}>
            Create &amp; Start Recording
          </Button>
        </>
      }
    >
      <div className="space-y-4 text-sm">
        <label className="block space-y-1.5">
          <span className="text-xs font-medium text-text-secondary">Project Name</span>
          <input
            type="text"
            data-autofocus
            value={name}
            placeholder="e.g. My_Tutorial_Video"
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                confirm(true);
              }
            }}
            className="w-full rounded-lg border border-hairline bg-surface-200 px-3 py-2 text-text-primary outline-none focus:border-violet-500/60"
          />
        </label>
        <div className="space-y-1.5">
          <div className="flex items-center justify-between text-xs">
            <span className="font-medium text-text-secondary">Storage Location</span>
            <span className="text-violet-300">Saved automatically</span>
          </div>
          <div className="flex items-center gap-2">
            <span
              className="min-w-0 flex-1 truncate rounded-lg border border-hairline bg-surface-200 px-3 py-2 font-mono text-xs text-text-primary"
              title={folder || 'Default Videos/Tavlet'}
            >
              {folder || 'Default: Videos/Tavlet'}
            </span>
            <Button variant="secondary" icon={<FolderOpen size={14} />} onClick={browse}>
              Browse...
            </Button>
          </div>
        </div>
        <p className="rounded-lg border border-violet-500/20 bg-violet-500/5 px-3 py-2 text-xs text-text-secondary">
          A dedicated project folder will be created containing recorded footage and the{' '}
          <span className="font-mono text-violet-300">.tavletproj</span> session file for future editing.
        </p>
      </div>
    </Dialog>
  );
}

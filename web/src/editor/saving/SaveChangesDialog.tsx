import { AlertTriangle, Loader2 } from 'lucide-react';
import { useEffect, useState } from 'react';

import { Button } from '../../ui/Button';
import { Dialog } from '../../ui/Dialog';

export interface SaveChangesDialogProps {
  isOpen: boolean;
  projectName: string;
  /** Resolves false when nothing was written; the dialog then stays open. */
  onSave: () => Promise<boolean> | boolean | void;
  onDontSave: () => void;
  onCancel: () => void;
}

/** "Save changes?" before an action that would replace or close the open project. */
export function SaveChangesDialog({ isOpen, projectName, onSave, onDontSave, onCancel }: SaveChangesDialogProps) {
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (isOpen) setSaving(false);
  }, [isOpen]);

  const save = async () => {
    setSaving(true);
    try {
      await onSave();
    } finally {
      setSaving(false);
    }
  };
  const cancel = () => {
    if (!saving) onCancel();
  };

  return (
    <Dialog
      open={isOpen}
      onClose={cancel}
      closeLabel="Cancel"
      closeOnBackdrop={false}
      title="Save changes?"
      icon={<AlertTriangle size={18} className="text-amber-400" aria-hidden />}
      widthClassName="max-w-[440px]"
      footer={
        <>
          <Button variant="ghost" disabled={saving} onClick={cancel}>
            Cancel
          </Button>
          <Button variant="secondary" disabled={saving} onClick={onDontSave}>
            Don&apos;t Save
          </Button>
          <Button
            variant="accent"
            disabled={saving}
            onClick={() => void save()}
            icon={saving ? <Loader2 size={14} className="animate-spin" aria-hidden /> : undefined}
          >
            {saving ? 'Saving...' : 'Save'}
          </Button>
        </>
      }
    >
      <p className="text-sm leading-relaxed text-text-secondary">
        Do you want to save changes to{' '}
        <span className="font-semibold text-text-primary">&quot;{projectName || 'Untitled Project'}&quot;</span> before
        continuing?
      </p>
    </Dialog>
  );
}

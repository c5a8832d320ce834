import { FileWarning, Loader2 } from 'lucide-react';
import { useEffect, useState } from 'react';

import type { DamagedDocument } from '../../project/state/types';
import { Button } from '../../ui/Button';
import { Dialog } from '../../ui/Dialog';

export interface DamagedDocumentDialogProps {
  damaged: DamagedDocument | null;
  /** Opens the session's recording as a fresh project. */
  onOpenRecording: () => Promise<unknown> | void;
  onClose: () => void;
}

/**
 * A project whose document cannot be read: what is wrong, in words, and
 * (when its recording plays) the way on: the recording as a fresh project.
 */
export function DamagedDocumentDialog({ damaged, onOpenRecording, onClose }: DamagedDocumentDialogProps) {
  const [opening, setOpening] = useState(false);
  useEffect(() => {
    if (damaged) setOpening(false);
  }, [damaged]);

  const open = async () => {
    setOpening(true);
    try {
      await onOpenRecording();
    } finally {
      setOpening(false);
    }
  };
  const close = () => {
    if (!opening) onClose();
  };
  const offer = damaged?.hasRecording === true;

  return (
    <Dialog
      open={damaged !== null}
      onClose={close}
      closeLabel={offer ? 'Cancel' : 'Close'}
      closeOnBackdrop={false}
      title={`"${damaged?.name ?? ''}" cannot be opened`}
      icon={<FileWarning size={18} className="text-amber-400" aria-hidden />}
      widthClassName="max-w-[480px]"
      footer={
        offer ? (
          <>
            <Button variant="ghost" disabled={opening} onClick={close}>
              Cancel
            </Button>
            <Button
              variant="accent"
              disabled={opening}
              data-autofocus
              onClick={() => void open()}
              icon={opening ? <Loader2 size={14} className="animate-spin" aria-hidden /> : undefined}
            >
              Open Recording as New Project
            </Button>
          </>
        ) : (
          <Button variant="secondary" data-autofocus onClick={close}>
            Close
          </Button>
        )
      }
    >
      <div className="space-y-3 text-sm leading-relaxed text-text-secondary" data-testid="damaged-document">
        <p className="text-text-primary">{damaged?.reason}</p>
        {offer ? (
          <p>
            Its recording is intact. You can open it as a new project without this project&apos;s edits: cuts, zooms
            and look start over as for a new recording. The damaged file is not changed until you save the new
            project, and a copy of it stays in the project&apos;s folder.
          </p>
        ) : (
          <p>No recording that plays was found beside it either, so there is nothing to open.</p>
        )}
      </div>
    </Dialog>
  );
}

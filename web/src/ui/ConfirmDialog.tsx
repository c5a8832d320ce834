import type { ReactNode } from 'react';

import { Button } from './Button';
import { Dialog } from './Dialog';

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  icon?: ReactNode;
  /** The question, as text (never markup from outside). */
  children: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  /** The confirming button reads as destructive. */
  danger?: boolean;
  /** Both buttons are disabled while the confirmed action runs. */
  busy?: boolean;
  onConfirm(): void;
  /** Also Escape and the close button. */
  onCancel(): void;
  layerClassName?: string;
}

/**
 * A question with two answers in the editor's own dialog: the confirming
 * button takes the focus, unless confirming destroys something (then Cancel
 * does, so a stray Enter keeps it); Escape answers no, focus stays inside
 * until it is answered.
 */
export function ConfirmDialog(props: ConfirmDialogProps) {
  const cancel = () => {
    if (!props.busy) props.onCancel();
  };
  return (
    <Dialog
      open={props.open}
      onClose={cancel}
      closeLabel={props.cancelLabel ?? 'Cancel'}
      closeOnBackdrop={false}
      title={props.title}
      icon={props.icon}
      widthClassName="max-w-[460px]"
      layerClassName={props.layerClassName}
      footer={
        <>
          <Button variant="ghost" disabled={props.busy} data-autofocus={props.danger ? true : undefined} onClick={cancel}>
            {props.cancelLabel ?? 'Cancel'}
          </Button>
          <Button
            variant={props.danger ? 'danger' : 'accent'}
            disabled={props.busy}
            data-autofocus={props.danger ? undefined : true}
            onClick={props.onConfirm}
          >
            {props.confirmLabel}
          </Button>
        </>
      }
    >
      <div className="text-sm leading-relaxed text-text-secondary">{props.children}</div>
    </Dialog>
  );
}

import { X } from 'lucide-react';
import { useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cx } from './classNames';
import { useModalFocus } from './useModalFocus';
import { IconButton } from './IconButton';

export interface DialogProps {
  open: boolean;
  /** Called on Esc, the close button and (unless switched off) a backdrop click. */
  onClose: () => void;
  title: ReactNode;
  /** An icon before the title. */
  icon?: ReactNode;
  children?: ReactNode;
  /** Buttons of the footer, right-aligned. */
  footer?: ReactNode;
  /** Tailwind max-width class of the card, e.g. "max-w-[500px]". */
  widthClassName?: string;
  /** Tooltip and name of the close button. */
  closeLabel?: string;
  closeOnBackdrop?: boolean;
  /** Extra classes of the scrolling body. */
  bodyClassName?: string;
  /** Stacking class of the layer; above the processing veil needs more than the default z-50. */
  layerClassName?: string;
  /** Escape answers the dialog with onClose (default); false leaves it open. */
  closeOnEscape?: boolean;
}

/**
 * A modal card over the whole window. Focus moves into it when it opens,
 * stays inside it while Tab cycles, and returns where it was when it closes.
 */
export function Dialog({
  open,
  onClose,
  title,
  icon,
  children,
  footer,
  widthClassName = 'max-w-[500px]',
  closeLabel = 'Close',
  closeOnBackdrop = true,
  bodyClassName,
  layerClassName = 'z-50',
  closeOnEscape = true,
}: DialogProps) {
  const cardRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useModalFocus(cardRef, open, closeOnEscape ? () => latestClose.current() : undefined);

  if (!open) return null;
  return createPortal(
    <div
      className={cx('fixed inset-0 flex animate-fade-in', layerClassName, 'items-center justify-center bg-black/75 p-4 backdrop-blur-sm')}
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={cardRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={cx(
          'flex max-h-[90vh] w-full flex-col overflow-hidden rounded-2xl border border-hairline bg-surface-50 shadow-tooltip outline-none',
          widthClassName,
        )}
      >
        <header className="flex items-center justify-between gap-3 border-b border-hairline px-5 py-4">
          <h2 id={titleId} className="flex items-center gap-2 text-base font-semibold text-text-primary">
            {icon}
            {title}
          </h2>
          <IconButton label={closeLabel} icon={<X size={16} />} onClick={onClose} />
        </header>
        <div className={cx('custom-scrollbar flex-1 overflow-y-auto px-5 py-4', bodyClassName)}>{children}</div>
        {footer && <footer className="flex items-center justify-end gap-2 border-t border-hairline px-5 py-4">{footer}</footer>}
      </div>
    </div>,
    document.body,
  );
}

import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { cx, focusRing } from './classNames';

export interface MenuItem {
  /** Stable key; defaults to the label. */
  id?: string;
  label: string;
  icon?: ReactNode;
  /** Small text at the right end (e.g. "Default", a shortcut). */
  hint?: string;
  /** Set on items of a choice list: the chosen one is highlighted and checked. */
  selected?: boolean;
  disabled?: boolean;
  danger?: boolean;
  onSelect: () => void;
}

export interface MenuProps {
  /** Accessible name and tooltip of the trigger button. */
  label: string;
  /** What the trigger shows (an icon, a chevron, text). */
  trigger: ReactNode;
  items: MenuItem[];
  /** A heading over the items (e.g. "Microphone"). */
  header?: string;
  /** Which edge of the trigger the menu lines up with. */
  align?: 'start' | 'end';
  /** Opens upwards, for triggers near the bottom of the window. */
  placement?: 'below' | 'above';
  triggerClassName?: string;
  menuClassName?: string;
  disabled?: boolean;
  /** Called each time the menu opens (a list read afresh, say). */
  onOpen?: () => void;
}

/**
 * A dropdown menu. Enter, Space or ArrowDown on the trigger opens it with the
 * first item focused; arrows, Home and End move; Enter picks; Esc, Tab or a
 * press outside closes it.
 */
export function Menu({
  label,
  trigger,
  items,
  header,
  align = 'start',
  placement = 'below',
  triggerClassName,
  menuClassName,
  disabled,
  onOpen,
}: MenuProps) {
  const [open, setOpen] = useState(false);
  const latestOnOpen = useRef(onOpen);
  latestOnOpen.current = onOpen;
  useEffect(() => {
    if (open) latestOnOpen.current?.();
  }, [open]);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const menuId = useId();

  const enabled = items.map((item, index) => (item.disabled ? -1 : index)).filter((index) => index >= 0);
  const focusItem = (index: number | undefined) => {
    if (index !== undefined) itemRefs.current[index]?.focus();
  };

  useEffect(() => {
    if (!open) return undefined;
    const onDown = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  // The item to focus once the opened menu is rendered.
  const pendingFocus = useRef<'first' | 'last' | null>(null);
  useEffect(() => {
    if (!open || pendingFocus.current === null) return;
    focusItem(pendingFocus.current === 'first' ? enabled[0] : enabled[enabled.length - 1]);
    pendingFocus.current = null;
  });

  const openAndFocus = (which: 'first' | 'last') => {
    pendingFocus.current = which;
    setOpen(true);
  };

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) triggerRef.current?.focus();
  };

  const onTriggerKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      openAndFocus('first');
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      openAndFocus('last');
    }
  };

  const onMenuKey = (event: KeyboardEvent) => {
    const current = enabled.indexOf(itemRefs.current.findIndex((el) => el === document.activeElement));
    const move = (to: number) => {
      event.preventDefault();
      focusItem(enabled[(to + enabled.length) % enabled.length]);
    };
    if (event.key === 'ArrowDown') move(current + 1);
    else if (event.key === 'ArrowUp') move(current < 0 ? -1 : current - 1);
    else if (event.key === 'Home') move(0);
    else if (event.key === 'End') move(-1);
    else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close(true);
    } else if (event.key === 'Tab') close(false);
  };

  return (
    <div ref={rootRef} className="relative inline-flex">
      <button
        ref={triggerRef}
        type="button"
        aria-label={label}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        disabled={disabled}
        onClick={() => setOpen((was) => !was)}
        onKeyDown={onTriggerKey}
        className={cx(
          'inline-flex items-center justify-center rounded-lg text-text-secondary transition-colors duration-150 hover:bg-surface-200 hover:text-text-primary disabled:opacity-40',
          focusRing,
          triggerClassName,
        )}
      >
        {trigger}
      </button>
      {open && (
        <div
          id={menuId}
          role="menu"
          aria-label={header ?? label}
          onKeyDown={onMenuKey}
          className={cx(
            'absolute z-50 min-w-[200px] animate-fade-in rounded-xl border border-hairline bg-surface-100 p-1 shadow-tooltip',
            placement === 'below' ? 'top-full mt-1' : 'bottom-full mb-1',
            align === 'start' ? 'left-0' : 'right-0',
            menuClassName,
          )}
        >
          {header && <div className="label-sm px-3 pb-1 pt-2">{header}</div>}
          {items.map((item, index) => (
            <button
              key={item.id ?? item.label}
              ref={(el) => {
                itemRefs.current[index] = el;
              }}
              type="button"
              role={item.selected === undefined ? 'menuitem' : 'menuitemradio'}
              aria-checked={item.selected === undefined ? undefined : item.selected}
              disabled={item.disabled}
              tabIndex={-1}
              onClick={() => {
                item.onSelect();
                close(true);
              }}
              className={cx(
                'flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left text-sm outline-none transition-colors duration-100 focus:bg-surface-300 disabled:opacity-40',
                item.selected ? 'bg-violet-500/15 text-violet-200' : 'text-text-primary hover:bg-surface-200',
                item.danger && 'text-rose-400',
              )}
            >
              {item.icon}
              <span className="min-w-0 flex-1 truncate">{item.label}</span>
              {item.hint && <span className="text-[10px] font-medium uppercase text-text-secondary">{item.hint}</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

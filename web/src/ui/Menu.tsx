import type { ReactNode } from 'react';

import { cx, focusRing } from './classNames';
import { useMenuButton } from './useMenuButton';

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
 * A dropdown menu with the keyboard and focus behaviour of `useMenuButton`:
 * arrows, Home and End move, Enter picks, Esc gives the focus back to the
 * trigger, Tab or a press outside closes it.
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
  const menu = useMenuButton(onOpen);

  return (
    <div {...menu.rootProps} className="relative inline-flex">
      <button
        {...menu.triggerProps}
        type="button"
        aria-label={label}
        title={label}
        disabled={disabled}
        className={cx(
          'inline-flex items-center justify-center rounded-lg text-text-secondary transition-colors duration-150 hover:bg-surface-200 hover:text-text-primary disabled:opacity-40',
          focusRing,
          triggerClassName,
        )}
      >
        {trigger}
      </button>
      {menu.open && (
        <div
          {...menu.menuProps}
          aria-label={header ?? label}
          className={cx(
            'absolute z-50 outline-none min-w-[200px] animate-fade-in rounded-xl border border-hairline bg-surface-100 p-1 shadow-tooltip',
            placement === 'below' ? 'top-full mt-1' : 'bottom-full mb-1',
            align === 'start' ? 'left-0' : 'right-0',
            menuClassName,
          )}
        >
          {header && <div className="label-sm px-3 pb-1 pt-2">{header}</div>}
          {items.map((item) => (
            <button
              key={item.id ?? item.label}
              type="button"
              role={item.selected === undefined ? 'menuitem' : 'menuitemradio'}
              aria-checked={item.selected === undefined ? undefined : item.selected}
              disabled={item.disabled}
              tabIndex={-1}
              onClick={() => {
                item.onSelect();
                menu.close(true);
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

// The behaviour every drop-down menu shares, whatever it draws. However the
// menu opens, the focus goes into it: opened from the keys (Enter, Space or
// ArrowDown; ArrowUp) onto the first (last) item, opened with the mouse onto
// the menu itself, so that the next ArrowDown, ArrowUp, Home or End reaches
// the items at once. Escape closes it and gives the focus back to its button;
// Tab and a press outside close it.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type RefObject } from 'react';

const ITEMS = '[role="menuitem"]:not([disabled]), [role="menuitemradio"]:not([disabled])';

function itemsOf(menu: HTMLElement | null): HTMLElement[] {
  return menu ? Array.from(menu.querySelectorAll<HTMLElement>(ITEMS)) : [];
}

type FocusTarget = 'first' | 'last' | 'menu';

export interface MenuButton {
  open: boolean;
  close(refocus: boolean): void;
  /** On the element holding the button and the menu (a press outside it closes the menu). */
  rootProps: { ref: RefObject<HTMLDivElement>; onKeyDown(event: KeyboardEvent): void };
  triggerProps: {
    ref: RefObject<HTMLButtonElement>;
    'aria-haspopup': 'menu';
    'aria-expanded': boolean;
    'aria-controls': string | undefined;
    onClick(): void;
    onKeyDown(event: KeyboardEvent): void;
  };
  menuProps: {
    ref: RefObject<HTMLDivElement>;
    id: string;
    role: 'menu';
    tabIndex: -1;
    onKeyDown(event: KeyboardEvent): void;
  };
}

export function useMenuButton(onOpen?: () => void): MenuButton {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const menuId = useId();
  const latestOnOpen = useRef(onOpen);
  latestOnOpen.current = onOpen;
  const pendingFocus = useRef<FocusTarget | null>(null);

  const focusIn = (which: FocusTarget) => {
    const items = itemsOf(menuRef.current);
    // A menu with no item yet (a list still being read) takes the focus itself.
    const item = which === 'first' ? items[0] : which === 'last' ? items[items.length - 1] : undefined;
    (item ?? menuRef.current)?.focus();
  };

  useEffect(() => {
    if (open) latestOnOpen.current?.();
  }, [open]);

  useEffect(() => {
    if (!open) return undefined;
    const onDown = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  // The focus moves once the opened menu is drawn.
  useEffect(() => {
    if (!open || pendingFocus.current === null) return;
    focusIn(pendingFocus.current);
    pendingFocus.current = null;
  });

  const openWithFocus = (which: FocusTarget) => {
    if (open) {
      focusIn(which);
      return;
    }
    pendingFocus.current = which;
    setOpen(true);
  };

  const close = (refocus: boolean) => {
    pendingFocus.current = null;
    setOpen(false);
    if (refocus) triggerRef.current?.focus();
  };

  const onTriggerKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      openWithFocus('first');
    } else if (event.key === 'ArrowUp' || event.key === 'End') {
      event.preventDefault();
      openWithFocus('last');
    } else if (event.key === 'Home' && open) {
      event.preventDefault();
      openWithFocus('first');
    }
  };

  const onMenuKey = (event: KeyboardEvent) => {
    const items = itemsOf(menuRef.current);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const move = (to: number) => {
      event.preventDefault();
      items[(to + items.length) % items.length]?.focus();
    };
    if (event.key === 'ArrowDown') move(at + 1);
    else if (event.key === 'ArrowUp') move(at < 0 ? -1 : at - 1);
    else if (event.key === 'Home') move(0);
    else if (event.key === 'End') move(-1);
    else if (event.key === 'Tab') close(false);
  };

  // Escape from the button or the menu stays with the menu: a dialog or
  // recording behind it does not take it as its own.
  const onRootKey = (event: KeyboardEvent) => {
    if (!open || event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close(true);
  };

  return {
    open,
    close,
    rootProps: { ref: rootRef, onKeyDown: onRootKey },
    triggerProps: {
      ref: triggerRef,
      'aria-haspopup': 'menu',
      'aria-expanded': open,
      'aria-controls': open ? menuId : undefined,
      onClick: () => (open ? close(false) : openWithFocus('menu')),
      onKeyDown: onTriggerKey,
    },
    menuProps: { ref: menuRef, id: menuId, role: 'menu', tabIndex: -1, onKeyDown: onMenuKey },
  };
}

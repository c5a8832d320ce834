// The editor window's project shortcuts (Ctrl or Meta held; either letter case).
import { useEffect, useRef } from 'react';

import { modalOpen } from '../../ui/keys';

export type ShortcutAction = 'save' | 'saveAs' | 'open' | 'newProject' | 'toggleLibrary';

export interface ShortcutKeys {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

/** The action a key press stands for, or null for a key the editor leaves alone. */
export function shortcutAction(event: ShortcutKeys): ShortcutAction | null {
  if (!event.ctrlKey && !event.metaKey) return null;
  switch (event.key.toLowerCase()) {
    case 's':
      return event.shiftKey ? 'saveAs' : 'save';
    case 'o':
      return 'open';
    case 'n':
      return 'newProject';
    case 'p':
      return 'toggleLibrary';
    default:
      return null;
  }
}

export type ShortcutHandlers = Record<ShortcutAction, () => void>;

/**
 * Runs the handlers on their keys anywhere in the window, suppressing the
 * browser's own action. While a dialog is open the keys do nothing: the
 * project behind it is not saved, replaced or covered from under it.
 */
export function useEditorShortcuts(handlers: ShortcutHandlers, enabled = true): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    if (!enabled) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      const action = shortcutAction(event);
      if (!action) return;
      event.preventDefault();
      if (modalOpen()) return;
      latest.current[action]();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled]);
}

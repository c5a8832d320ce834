// The timeline's page shortcuts as a table: the first row whose test matches acts.

export type TimelineKeyAction = 'togglePlay' | 'undo' | 'confirmCut' | 'openCut' | 'deleteKeyframe' | 'deselectKeyframe';

export interface KeyPress {
  code: string;
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
}

export interface KeyContext {
  selectionPending: boolean;
  keyframeSelected: boolean;
  /** The Command key stands in for Ctrl on a Mac. */
  isMac: boolean;
}

interface ShortcutRow {
  action: TimelineKeyAction;
  matches(key: KeyPress, context: KeyContext): boolean;
  /** Whether the browser's own handling of the key is suppressed. */
  preventDefault: boolean;
}

const mod = (key: KeyPress, context: KeyContext) => (context.isMac ? key.metaKey : key.ctrlKey);
const isX = (key: KeyPress) => key.code === 'KeyX' || key.key === 'x';

const SHORTCUTS: readonly ShortcutRow[] = [
  { action: 'togglePlay', preventDefault: true, matches: (k) => k.code === 'Space' },
  { action: 'undo', preventDefault: true, matches: (k, c) => mod(k, c) && (k.code === 'KeyZ' || k.key === 'z') },
  { action: 'confirmCut', preventDefault: true, matches: (k, c) => mod(k, c) && isX(k) && c.selectionPending },
  { action: 'openCut', preventDefault: true, matches: (k, c) => mod(k, c) && isX(k) },
  {
    action: 'deleteKeyframe',
    preventDefault: true,
    matches: (k, c) => (k.code === 'Delete' || k.code === 'Backspace') && c.keyframeSelected,
  },
  { action: 'deselectKeyframe', preventDefault: false, matches: (k, c) => k.key === 'Escape' && c.keyframeSelected },
];

export function matchShortcut(key: KeyPress, context: KeyContext): ShortcutRow | null {
  return SHORTCUTS.find((row) => row.matches(key, context)) ?? null;
}

/** Keys typed into form fields belong to the field. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toUpperCase();
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || el.isContentEditable === true;
}

export function isMacPlatform(userAgent: string): boolean {
  return userAgent.toUpperCase().includes('MAC');
}

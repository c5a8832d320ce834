// The timeline's page shortcuts as a table: the first row whose test matches acts.

export { isTypingTarget } from '../ui/keys';

export type TimelineKeyAction = 'togglePlay' | 'undo' | 'redo' | 'confirmCut' | 'openCut' | 'deleteKeyframe' | 'deselectKeyframe';

export interface KeyPress {
  code: string;
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey?: boolean;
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
/** The letter a key types: its own text on Latin layouts, else the letter of its place (other scripts). */
function letterOf(key: KeyPress): string {
  if (/^[a-z]$/i.test(key.key)) return key.key.toLowerCase();
  return /^Key[A-Z]$/.test(key.code) ? key.code.slice(3).toLowerCase() : '';
}
const isX = (key: KeyPress) => letterOf(key) === 'x';
const isZ = (key: KeyPress) => letterOf(key) === 'z';
const isY = (key: KeyPress) => letterOf(key) === 'y';

const SHORTCUTS: readonly ShortcutRow[] = [
  { action: 'togglePlay', preventDefault: true, matches: (k) => k.code === 'Space' },
  { action: 'redo', preventDefault: true, matches: (k, c) => mod(k, c) && ((!!k.shiftKey && isZ(k)) || (!k.shiftKey && isY(k))) },
  { action: 'undo', preventDefault: true, matches: (k, c) => mod(k, c) && !k.shiftKey && isZ(k) },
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

export function isMacPlatform(userAgent: string): boolean {
  return userAgent.toUpperCase().includes('MAC');
}

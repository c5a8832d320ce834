// Who a key press belongs to. The editor's page-wide shortcuts give way to an
// open dialog and to the focused control that handles the key itself: Space
// presses a focused button, a text field keeps its own Delete and Ctrl+Z.

/** A modal dialog is open: keys belong to it, not to what lies behind it. */
export function modalOpen(doc: Document | undefined = typeof document === 'undefined' ? undefined : document): boolean {
  return !!doc && doc.querySelector('[aria-modal="true"]') !== null;
}

const TEXT_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);
const PRESSABLE_TAGS = new Set(['BUTTON', 'A', 'SUMMARY']);
const PRESSABLE_ROLES = new Set(['button', 'link', 'checkbox', 'switch', 'radio', 'tab', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'option']);

function elementOf(target: EventTarget | null): HTMLElement | null {
  return target && typeof (target as Element).tagName === 'string' ? (target as HTMLElement) : null;
}

/** Keys typed into form fields (inputs of every kind, sliders included) belong to the field. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const el = elementOf(target);
  if (!el) return false;
  return TEXT_TAGS.has(el.tagName.toUpperCase()) || el.isContentEditable === true;
}

/** A control that Space and Enter activate. */
export function isPressable(target: EventTarget | null): boolean {
  const el = elementOf(target);
  if (!el) return false;
  if (PRESSABLE_TAGS.has(el.tagName.toUpperCase())) return true;
  const role = typeof el.getAttribute === 'function' ? el.getAttribute('role') : null;
  return role !== null && PRESSABLE_ROLES.has(role);
}

export interface KeyIdentity {
  code: string;
  key: string;
}

/** Whether the key's target handles this key itself. */
export function controlTakesKey(target: EventTarget | null, key: KeyIdentity): boolean {
  if (isTypingTarget(target)) return true;
  const activates = key.code === 'Space' || key.code === 'Enter' || key.code === 'NumpadEnter' || key.key === ' ';
  return activates && isPressable(target);
}

/** A page-wide editor shortcut may act on this key press. */
export function editorMayTakeKey(event: KeyIdentity & { target: EventTarget | null }): boolean {
  return !modalOpen() && !controlTakesKey(event.target, event);
}

/**
 * Takes the focus off a button of the editor (not one inside a dialog), so
 * that the next Space reaches the editor's play instead of pressing it again.
 */
export function releasePressedControl(doc: Document | undefined = typeof document === 'undefined' ? undefined : document): void {
  const active = doc?.activeElement as HTMLElement | null | undefined;
  if (!active || !isPressable(active) || active.closest('[aria-modal="true"]')) return;
  active.blur?.();
}

// Focus inside a modal layer: it moves in when the layer opens, Tab and
// Shift+Tab cycle inside it, Escape answers it. Layers stack (a confirmation
// over the library): only the topmost one takes the keys. When a layer closes,
// focus returns to the layer below or to the text field it came from; a button
// behind the editor gets none, so that the next Space plays instead of pressing
// the button that opened the dialog once more.
import { useLayoutEffect, useRef, type RefObject } from 'react';

import { focusableIn, trapTab } from './focusable';
import { isTypingTarget } from './keys';

const openLayers: symbol[] = [];

export function useModalFocus(root: RefObject<HTMLElement>, open: boolean, onEscape?: () => void): void {
  const latestEscape = useRef(onEscape);
  latestEscape.current = onEscape;

  // Layout effects: a layer leaves the stack in the same commit that closes it,
  // so a second key pressed at once already reaches the layer below.
  useLayoutEffect(() => {
    if (!open) return undefined;
    const layer = Symbol('modal layer');
    openLayers.push(layer);
    const before = document.activeElement as HTMLElement | null;
    const element = root.current;
    if (element && !element.contains(document.activeElement)) {
      const target = element.querySelector<HTMLElement>('[data-autofocus]') ?? focusableIn(element)[0] ?? element;
      target.focus();
    }
    const onKey = (event: KeyboardEvent) => {
      if (openLayers[openLayers.length - 1] !== layer) return;
      if (event.key === 'Escape') {
        if (!latestEscape.current) return;
        event.stopPropagation();
        event.preventDefault();
        latestEscape.current();
        return;
      }
      if (root.current) trapTab(event, root.current);
    };
    // A focus that lands outside the layer (a click on the backdrop, a page
    // that moved it) is brought back inside.
    const onFocusIn = (event: FocusEvent) => {
      if (openLayers[openLayers.length - 1] !== layer || !root.current) return;
      const target = event.target as Node | null;
      if (target && !root.current.contains(target)) {
        (focusableIn(root.current)[0] ?? root.current).focus();
      }
    };
    // Capture: a control inside that stops its key events still leaves Tab and Escape to the layer.
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      document.removeEventListener('focusin', onFocusIn);
      const at = openLayers.indexOf(layer);
      if (at >= 0) openLayers.splice(at, 1);
      const layerBelow = openLayers.length > 0;
      if (before && document.contains(before) && (layerBelow || isTypingTarget(before))) {
        before.focus?.();
      } else {
        const active = document.activeElement as HTMLElement | null;
        if (active && (element?.contains(active) || active === before)) active.blur?.();
      }
    };
  }, [open, root]);
}

// Drags on the timeline follow the pointer over the whole page: the move and
// release handlers are registered on the window at the press and removed at
// the release, so leaving the timeline does not end a drag.

export interface DragCallbacks {
  /** Movement since the press, in px. */
  move(dx: number, dy: number, event: PointerEvent): void;
  end?(event: PointerEvent): void;
}

export function followPointer(press: { clientX: number; clientY: number }, callbacks: DragCallbacks): void {
  const onMove = (event: PointerEvent) => callbacks.move(event.clientX - press.clientX, event.clientY - press.clientY, event);
  const onEnd = (event: PointerEvent) => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onEnd);
    window.removeEventListener('pointercancel', onEnd);
    callbacks.end?.(event);
  };
  window.addEventListener('pointermove', onMove, { passive: true });
  window.addEventListener('pointerup', onEnd);
  window.addEventListener('pointercancel', onEnd);
}

/** The page's closed-hand cursor without text selection, while a drag lasts; returns the undo. */
export function holdGrabbingCursor(): () => void {
  const style = document.body.style;
  const previous = { cursor: style.cursor, userSelect: style.userSelect };
  style.cursor = 'grabbing';
  style.userSelect = 'none';
  return () => {
    style.cursor = previous.cursor;
    style.userSelect = previous.userSelect;
  };
}

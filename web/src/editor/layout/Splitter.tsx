import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';

import { DEFAULT_SPLIT_RATIO, dragSplitRatio, storeSplitRatio } from '../../project/state/splitRatio';

export interface SplitterProps {
  ratio: number;
  /** Every change while dragging, and the reset. */
  onRatioChange(ratio: number): void;
  /** The editing column's height in px, read when a drag starts. */
  getColumnHeight(): number;
}

interface Drag {
  startY: number;
  startRatio: number;
  height: number;
  latest: number;
}

/** The 8 px bar between preview and timeline; the drag stores its final ratio. */
export function Splitter({ ratio, onRatioChange, getColumnHeight }: SplitterProps) {
  const [dragging, setDragging] = useState(false);
  const drag = useRef<Drag | null>(null);
  const onChange = useRef(onRatioChange);
  onChange.current = onRatioChange;
  const cleanup = useRef<(() => void) | null>(null);

  useEffect(() => () => cleanup.current?.(), []);

  const onMouseDown = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const body = document.body.style;
    const saved = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = 'row-resize';
    body.userSelect = 'none';
    drag.current = { startY: event.clientY, startRatio: ratio, height: getColumnHeight(), latest: ratio };
    setDragging(true);

    const onMove = (move: MouseEvent) => {
      const d = drag.current;
      if (!d) return;
      d.latest = dragSplitRatio(d.startRatio, d.startY, move.clientY, d.height);
      onChange.current(d.latest);
    };
    const finish = () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      body.cursor = saved.cursor;
      body.userSelect = saved.userSelect;
      cleanup.current = null;
    };
    const onUp = () => {
      const d = drag.current;
      drag.current = null;
      finish();
      setDragging(false);
      if (d) storeSplitRatio(d.latest);
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    cleanup.current = finish;
  };

  const onDoubleClick = () => {
    onRatioChange(DEFAULT_SPLIT_RATIO);
    storeSplitRatio(DEFAULT_SPLIT_RATIO);
  };

  return (
    <>
      <div
        role="separator"
        aria-orientation="horizontal"
        aria-valuenow={Math.round(ratio)}
        aria-valuemin={20}
        aria-valuemax={80}
        data-testid="preview-splitter"
        title="Drag to resize Canvas / Timeline. Double-click to reset (58%)."
        onMouseDown={onMouseDown}
        onDoubleClick={onDoubleClick}
        className="group relative flex h-2 shrink-0 cursor-row-resize items-center justify-center"
      >
        <div
          className={`h-px w-full transition-colors ${dragging ? 'bg-violet-500' : 'bg-hairline group-hover:bg-violet-500/60'}`}
        />
        <div
          className={`absolute h-1 w-10 rounded-full transition-colors ${dragging ? 'bg-violet-500' : 'bg-surface-300 group-hover:bg-violet-500/60'}`}
        />
      </div>
      {/* Keeps the resize cursor over the preview and timeline while the drag lasts. */}
      {dragging && <div className="fixed inset-0 z-[100] cursor-row-resize" data-testid="splitter-drag-layer" />}
    </>
  );
}

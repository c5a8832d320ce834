import { memo, useMemo } from 'react';
import { formatRulerLabel, rulerTicks } from './ruler';
import { ROW_HEIGHT } from './TrackHeaders';

/** How far a tick's label reaches right of its tick. */
const LABEL_PX = 64;

export interface RulerProps {
  editedDurationMs: number;
  stepMs: number;
  contentWidth: number;
  /** The content range [fromPx, toPx) whose ticks are made. */
  fromPx: number;
  toPx: number;
}

/** Ticks in edited time; stays at the top while the tracks scroll vertically. */
export const Ruler = memo(function Ruler({ editedDurationMs, stepMs, contentWidth, fromPx, toPx }: RulerProps) {
  const all = useMemo(() => rulerTicks(editedDurationMs, stepMs), [editedDurationMs, stepMs]);
  const pxPerMs = contentWidth / Math.max(1, editedDurationMs);
  const ticks = all.filter((ms) => ms * pxPerMs >= fromPx - LABEL_PX && ms * pxPerMs < toPx);
  return (
    <div
      data-testid="timeline-ruler"
      style={{ height: ROW_HEIGHT.ruler }}
      className="sticky top-0 z-20 overflow-hidden border-b border-hairline bg-surface-50 font-mono text-[10px] text-text-muted"
    >
      {ticks.map((ms) => (
        <div key={ms} className="absolute top-0 h-full" style={{ left: `${(ms / editedDurationMs) * 100}%` }}>
          <div className="h-2 w-px bg-text-muted" />
          <span className="absolute left-1 top-2 whitespace-nowrap">{formatRulerLabel(ms, stepMs)}</span>
        </div>
      ))}
    </div>
  );
});

import { memo, useMemo } from 'react';
import { formatRulerLabel, rulerTicks } from './ruler';
import { ROW_HEIGHT } from './TrackHeaders';

/** Ticks in edited time; stays at the top while the tracks scroll vertically. */
export const Ruler = memo(function Ruler({ editedDurationMs, stepMs }: { editedDurationMs: number; stepMs: number }) {
  const ticks = useMemo(() => rulerTicks(editedDurationMs, stepMs), [editedDurationMs, stepMs]);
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

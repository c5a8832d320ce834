// The layer over the tracks below the ruler: cut markers, the pending cut
// selection and the two trim handles. Only these elements take the pointer;
// presses elsewhere fall through to the track area (a scrub).
import { RotateCcw } from 'lucide-react';
import { memo } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import type { Cut, TrimRange } from '../project/model/types';
import { SELECTION_LABEL_MIN_MS, cutMarkerKind, selectionBounds } from './cuts';
import type { CutSelection } from './cuts';
import { formatTimecode } from './ruler';
import type { TimeMap } from './timeMapping';
import { ROW_HEIGHT } from './TrackHeaders';
import type { Side } from './useEditing';

export interface CutOverlayProps {
  cuts: Cut[];
  map: TimeMap;
  selection: CutSelection | null;
  trim: TrimRange;
  onRestoreCut(id: string): void;
  onPressSelectionHandle(event: ReactPointerEvent, side: Side): void;
  onPressTrimHandle(event: ReactPointerEvent, side: Side): void;
}

const stop = (e: ReactPointerEvent) => e.stopPropagation();
const pct = (ratio: number) => `${ratio * 100}%`;

function CutMarker({ cut, map, onRestore }: { cut: Cut; map: TimeMap; onRestore(id: string): void }) {
  const mouse = cutMarkerKind(cut) === 'mouse';
  const length = formatTimecode(cut.endMs - cut.startMs);
  const colour = mouse ? 'bg-yellow-400 text-yellow-950' : 'bg-cyan-400 text-cyan-950';
  return (
    <div
      data-testid={`cut-${cut.id}`}
      title={mouse ? `Cut With Mouse (${length})` : `Audio Silence (${length})`}
      onPointerDown={stop}
      onPointerUp={stop}
      style={{ left: pct(map.placeOf(cut.startMs)) }}
      className="group pointer-events-auto absolute inset-y-0 z-10 w-8 -translate-x-1/2"
    >
      <div className={`absolute inset-y-0 left-1/2 w-0.5 -translate-x-1/2 ${mouse ? 'bg-yellow-400' : 'bg-cyan-400'}`} />
      <span className={`absolute left-1/2 top-1 -translate-x-1/2 whitespace-nowrap rounded px-1 text-[8px] font-bold ${colour}`}>
        {mouse ? 'WITH MOUSE' : 'AUDIO SILENCE'}
      </span>
      <div className="absolute left-1/2 top-6 hidden -translate-x-1/2 flex-col items-center gap-1 group-hover:flex">
        <span className="whitespace-nowrap rounded bg-surface-100 px-1.5 py-0.5 font-mono text-[9px] text-text-primary shadow-tooltip">
          {formatTimecode(cut.startMs)} → {formatTimecode(cut.endMs)} ({length})
        </span>
        <button
          type="button"
          title="Restore cut footage"
          onClick={() => onRestore(cut.id)}
          className={`flex h-6 w-6 items-center justify-center rounded-full shadow-tooltip ${colour}`}
        >
          <RotateCcw size={12} />
        </button>
      </div>
    </div>
  );
}

export const CutOverlay = memo(function CutOverlay(p: CutOverlayProps) {
  const { map } = p;
  const sel = p.selection ? selectionBounds(p.selection) : null;
  return (
    <div className="pointer-events-none absolute inset-x-0 bottom-0 z-30" style={{ top: ROW_HEIGHT.ruler }}>
      {p.cuts.map((cut) => (
        <CutMarker key={cut.id} cut={cut} map={map} onRestore={p.onRestoreCut} />
      ))}
      {sel && (
        <div
          data-testid="cut-selection"
          style={{ left: pct(map.placeOf(sel.startMs)), width: pct(map.placeOf(sel.endMs) - map.placeOf(sel.startMs)), minWidth: 10 }}
          className="pointer-events-auto absolute inset-y-0 flex items-center justify-center border-x-2 border-accent bg-accent/20 text-[10px] font-semibold text-red-100"
        >
          {sel.endMs - sel.startMs > SELECTION_LABEL_MIN_MS && <span className="whitespace-nowrap">Selected Area</span>}
          {(['start', 'end'] as const).map((side) => (
            <div
              key={side}
              data-testid={`cut-selection-${side}`}
              onPointerDown={(e) => p.onPressSelectionHandle(e, side)}
              className={`absolute inset-y-0 w-3 cursor-ew-resize ${side === 'start' ? '-left-1.5' : '-right-1.5'}`}
            />
          ))}
        </div>
      )}
      {(['start', 'end'] as const).map((side) => (
        <div
          key={side}
          data-testid={`trim-${side === 'start' ? 'in' : 'out'}`}
          onPointerDown={(e) => p.onPressTrimHandle(e, side)}
          style={
            side === 'start'
              ? { left: `calc(${pct(map.placeOf(p.trim.inTimeMs))} - 16px)` }
              : { left: pct(map.placeOf(p.trim.outTimeMs)) }
          }
          className={`pointer-events-auto absolute inset-y-0 z-20 w-4 cursor-ew-resize border border-amber-300/60 bg-amber-400/50 hover:bg-amber-400/80 ${
            side === 'start' ? 'rounded-l-md' : 'rounded-r-md'
          }`}
        />
      ))}
    </div>
  );
});

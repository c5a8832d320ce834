// The layer over the tracks below the ruler: cut markers, the pending cut
// selection and the two trim handles. Only these elements take the pointer;
// presses elsewhere fall through to the track area (a scrub). The handles lie
// above the playhead's line and grab strip, so each can be grabbed wherever it
// stands: the trim handles are kept inside the content at the axis's ends, and
// a selection's handles, centred on its edges, lie above them there and leave
// the trim handles' inner part free.
import { RotateCcw } from 'lucide-react';
import { memo } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import type { Cut, TrimRange } from '../project/model/types';
import { MARKER_ZONE_PX, cutMarks, cutsWithin } from './cutMarks';
import type { CutMark } from './cutMarks';
import { SELECTION_LABEL_MIN_MS, type CutMarkerKind, selectionBounds } from './cuts';
import type { CutSelection } from './cuts';
import { formatTimecode } from './ruler';
import { rowFont, textWidthPx, useTextWidths } from './textWidth';
import type { TimeMap } from './timeMapping';
import { ROW_HEIGHT } from './TrackHeaders';
import type { Side } from './useEditing';

export interface CutOverlayProps {
  cuts: Cut[];
  map: TimeMap;
  contentWidth: number;
  /** The content range [fromPx, toPx) whose cut markers are made. */
  fromPx: number;
  toPx: number;
  selection: CutSelection | null;
  trim: TrimRange;
  onRestoreCut(id: string): void;
  onPressSelectionHandle(event: ReactPointerEvent, side: Side): void;
  onPressTrimHandle(event: ReactPointerEvent, side: Side): void;
}

/** Width of a trim handle, and of a selection handle, in px. */
export const TRIM_HANDLE_PX = 16;
export const SELECTION_HANDLE_PX = 12;
/** How far a cut marker with its hover card reaches either side of its cut. */
const MARKER_REACH_PX = 96;

const stop = (e: ReactPointerEvent) => e.stopPropagation();
const pct = (ratio: number) => `${ratio * 100}%`;

const MARKER_LOOKS: Record<CutMarkerKind, { title: string; line: string; colour: string }> = {
  mouse: { title: 'Cut With Mouse', line: 'bg-yellow-400', colour: 'bg-yellow-400 text-yellow-950' },
  audio: { title: 'Audio Silence', line: 'bg-cyan-400', colour: 'bg-cyan-400 text-cyan-950' },
  manual: { title: 'Manual Cut', line: 'bg-rose-400', colour: 'bg-rose-400 text-rose-950' },
};

const BADGE_FONT = rowFont(8, 700);
/** With a pixel to spare, so that rounding in the page never cuts a text that was measured to fit. */
const badgeWidth = (text: string) => textWidthPx(text, BADGE_FONT) + 1;

const CARD_PLACES = {
  start: 'items-start',
  centre: 'left-1/2 -translate-x-1/2 items-center',
  end: 'items-end',
} as const;

function CutMarker({ mark, onRestore }: { mark: CutMark; onRestore(id: string): void }) {
  const { cut, badge } = mark;
  const look = MARKER_LOOKS[mark.kind];
  const length = formatTimecode(cut.endMs - cut.startMs);
  return (
    <div
      data-testid={`cut-${cut.id}`}
      title={`${look.title} (${length})`}
      onPointerDown={stop}
      onPointerUp={stop}
      style={{ left: mark.zoneLeftPx, width: MARKER_ZONE_PX }}
      className="group pointer-events-auto absolute inset-y-0 z-30"
    >
      <div style={{ left: mark.xPx - mark.zoneLeftPx }} className={`absolute inset-y-0 w-0.5 -translate-x-1/2 ${look.line}`} />
      {badge && (
        <span
          data-testid={`marker-badge-${cut.id}`}
          style={{ left: badge.leftPx - mark.zoneLeftPx, width: badge.widthPx }}
          className={`absolute top-1 overflow-hidden text-ellipsis whitespace-nowrap rounded px-1 text-center text-[8px] font-bold ${look.colour}`}
        >
          {badge.content}
        </span>
      )}
      <div
        style={mark.card.side === 'start' ? { left: mark.card.insetPx } : mark.card.side === 'end' ? { right: mark.card.insetPx } : undefined}
        className={`absolute top-6 hidden flex-col gap-1 group-hover:flex ${CARD_PLACES[mark.card.side]}`}
      >
        <span className="whitespace-nowrap rounded bg-surface-100 px-1.5 py-0.5 font-mono text-[9px] text-text-primary shadow-tooltip">
          {formatTimecode(cut.startMs)} → {formatTimecode(cut.endMs)} ({length})
        </span>
        <button
          type="button"
          title="Restore cut footage"
          onClick={() => onRestore(cut.id)}
          className={`flex h-6 w-6 items-center justify-center rounded-full shadow-tooltip ${look.colour}`}
        >
          <RotateCcw size={12} />
        </button>
      </div>
    </div>
  );
}

/**
 * The left edge of a handle `width` px wide that should stand `offsetPx` from
 * the place `ratio` of the axis, kept inside the content.
 */
function handleLeft(ratio: number, offsetPx: number, width: number): string {
  return `clamp(0px, calc(${pct(ratio)} + ${offsetPx}px), calc(100% - ${width}px))`;
}

export const CutOverlay = memo(function CutOverlay(p: CutOverlayProps) {
  useTextWidths();
  const { map } = p;
  const sel = p.selection ? selectionBounds(p.selection) : null;
  const selStart = sel ? map.placeOf(sel.startMs) : 0;
  const selEnd = sel ? map.placeOf(sel.endMs) : 0;
  const half = SELECTION_HANDLE_PX / 2;
  const inAt = map.placeOf(p.trim.inTimeMs);
  const outAt = Math.min(1, map.placeOf(p.trim.outTimeMs));
  return (
    <div className="pointer-events-none absolute inset-x-0 bottom-0" style={{ top: ROW_HEIGHT.ruler }}>
      {/* What the export leaves out before the in point and after the out point. */}
      {inAt > 0 && (
        <div data-testid="trim-dim-before" style={{ left: 0, width: pct(inAt) }} className="absolute inset-y-0 z-20 bg-black/60" />
      )}
      {outAt < 1 && (
        <div data-testid="trim-dim-after" style={{ left: pct(outAt), right: 0 }} className="absolute inset-y-0 z-20 bg-black/60" />
      )}
      {cutMarks(
        cutsWithin(p.cuts, map, p.contentWidth, p.fromPx - MARKER_REACH_PX, p.toPx + MARKER_REACH_PX),
        map,
        p.contentWidth,
        badgeWidth,
        TRIM_HANDLE_PX,
      ).map((mark) => (
        <CutMarker key={mark.cut.id} mark={mark} onRestore={p.onRestoreCut} />
      ))}
      {sel && (
        <>
          <div
            data-testid="cut-selection"
            style={{ left: pct(selStart), width: pct(selEnd - selStart), minWidth: 10 }}
            className="pointer-events-auto absolute inset-y-0 z-30 flex items-center justify-center border-x-2 border-accent bg-accent/20 text-[10px] font-semibold text-red-100"
          >
            {sel.endMs - sel.startMs > SELECTION_LABEL_MIN_MS && <span className="whitespace-nowrap">Selected Area</span>}
          </div>
          {(['start', 'end'] as const).map((side) => (
            <div
              key={side}
              data-testid={`cut-selection-${side}`}
              onPointerDown={(e) => p.onPressSelectionHandle(e, side)}
              style={{ left: `calc(${pct(side === 'start' ? selStart : selEnd)} - ${half}px)`, width: SELECTION_HANDLE_PX }}
              className="pointer-events-auto absolute inset-y-0 z-[60] cursor-ew-resize"
            />
          ))}
        </>
      )}
      {(['start', 'end'] as const).map((side) => (
        <div
          key={side}
          data-testid={`trim-${side === 'start' ? 'in' : 'out'}`}
          onPointerDown={(e) => p.onPressTrimHandle(e, side)}
          style={{
            left:
              side === 'start'
                ? handleLeft(map.placeOf(p.trim.inTimeMs), -TRIM_HANDLE_PX, TRIM_HANDLE_PX)
                : handleLeft(map.placeOf(p.trim.outTimeMs), 0, TRIM_HANDLE_PX),
            width: TRIM_HANDLE_PX,
          }}
          className={`pointer-events-auto absolute inset-y-0 z-50 cursor-ew-resize border border-amber-300/60 bg-amber-400/50 hover:bg-amber-400/80 ${
            side === 'start' ? 'rounded-l-md' : 'rounded-r-md'
          }`}
        />
      ))}
    </div>
  );
});

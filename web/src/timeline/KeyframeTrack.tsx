// The zoom keyframe row: one block per keyframe, moved by dragging its body
// (sideways: time, upwards: zoom) and resized by the handles at its ends.
import { Trash2 } from 'lucide-react';
import { memo } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import type { Keyframe } from '../project/model/types';
import { formatZoom, shownKeyframes, zoomOf } from './keyframes';
import { rowFont, textWidthPx, useTextWidths } from './textWidth';
import type { TimeMap } from './timeMapping';
import { ROW_HEIGHT } from './TrackHeaders';
import type { Side } from './useEditing';
import { zoomRow } from './zoomRow';
import type { TextKind, ZoomBlock } from './zoomRow';

export interface KeyframeTrackProps {
  keyframes: Keyframe[];
  map: TimeMap;
  selectedId: number | null;
  onPressBlock(event: ReactPointerEvent, kf: Keyframe): void;
  onPressHandle(event: ReactPointerEvent, kf: Keyframe, side: Side): void;
  onDelete(id: number): void;
  contentWidth: number;
  /** The content range [fromPx, toPx) whose blocks are made; the selected block always is. */
  fromPx: number;
  toPx: number;
}

const stop = (e: ReactPointerEvent) => e.stopPropagation();

const LABEL_FONT = rowFont(10, 600);
const BAND_FONT = rowFont(9, 400);
/** With a pixel to spare, so that rounding in the page never cuts a text that was measured to fit. */
const widthOf = (text: string, kind: TextKind) => textWidthPx(text, kind === 'label' ? LABEL_FONT : BAND_FONT) + 1;

function KeyframeBlock({ block, selected, p }: { block: ZoomBlock; selected: boolean; p: KeyframeTrackProps }) {
  const { kf, band, label, bandText } = block;
  const bandSecs = band ? (band.ms / 1000).toFixed(1) : '';
  const bandStyle = { width: block.bandPx };
  return (
    <div
      data-testid={`keyframe-${kf.id}`}
      onPointerDown={(e) => p.onPressBlock(e, kf)}
      style={{ left: block.leftPx, width: block.widthPx }}
      className={`absolute inset-y-2 cursor-grab border text-[10px] font-semibold active:cursor-grabbing ${
        block.endClipped ? 'rounded-l-md' : 'rounded-md'
      } ${
        selected
          ? 'z-20 border-violet-300 bg-violet-500/45 text-white shadow-[0_0_12px_rgba(139,92,246,0.5)]'
          : 'z-10 border-violet-400/40 bg-violet-500/20 text-violet-100'
      }`}
    >
      {band && (
        <div
          title={`Ease In: ${bandSecs}s`}
          style={bandStyle}
          className="absolute inset-y-0 left-0 flex items-center overflow-hidden whitespace-nowrap rounded-l-md bg-gradient-to-r from-violet-300/25 to-transparent pl-1.5 text-[9px] font-normal"
        >
          {block.bandTexts && bandText.in}
        </div>
      )}
      {band && !block.endClipped && (
        <div
          title={`Ease Out: ${bandSecs}s`}
          style={bandStyle}
          className="absolute inset-y-0 right-0 flex items-center justify-end overflow-hidden whitespace-nowrap rounded-r-md bg-gradient-to-l from-violet-300/25 to-transparent pr-1.5 text-[9px] font-normal"
        >
          {block.bandTexts && bandText.out}
        </div>
      )}
      {label && (
        <div
          data-testid={`keyframe-${kf.id}-label`}
          style={{ left: label.leftPx, width: label.widthPx }}
          className="pointer-events-none absolute inset-y-0 flex items-center justify-center"
        >
          <span className="min-w-0 overflow-hidden text-ellipsis whitespace-nowrap">{label.content}</span>
        </div>
      )}
      <div
        data-testid={`keyframe-${kf.id}-start`}
        onPointerDown={(e) => p.onPressHandle(e, kf, 'start')}
        className="absolute inset-y-0 -left-2.5 w-5 cursor-ew-resize"
      />
      <div
        data-testid={`keyframe-${kf.id}-end`}
        onPointerDown={(e) => p.onPressHandle(e, kf, 'end')}
        className="absolute inset-y-0 -right-2.5 w-5 cursor-ew-resize"
      />
      {selected && (
        <div className="absolute -top-6 left-0 flex items-center gap-1 rounded bg-violet-600 px-1.5 py-0.5 text-[10px] text-white shadow-tooltip">
          {formatZoom(zoomOf(kf))}
          <button type="button" title="Delete (Backspace/Del)" onPointerDown={stop} onClick={() => p.onDelete(kf.id)}>
            <Trash2 size={11} />
          </button>
        </div>
      )}
    </div>
  );
}

export const KeyframeTrack = memo(function KeyframeTrack(p: KeyframeTrackProps) {
  useTextWidths();
  return (
    <div className="relative border-b border-hairline" style={{ height: ROW_HEIGHT.keyframes }}>
      {zoomRow(shownKeyframes(p.keyframes, p.map, p.contentWidth, p.fromPx, p.toPx, p.selectedId), p.map, p.contentWidth, widthOf, p.selectedId).map(
        (block) => (
          <KeyframeBlock key={block.kf.id} block={block} selected={block.kf.id === p.selectedId} p={p} />
        ),
      )}
    </div>
  );
});

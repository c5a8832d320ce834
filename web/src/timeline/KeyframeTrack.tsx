// The zoom keyframe row: one block per keyframe, moved by dragging its body
// (sideways: time, upwards: zoom) and resized by the handles at its ends.
import { Trash2 } from 'lucide-react';
import { memo } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import type { Keyframe } from '../project/model/types';
import { drawnLengthMs, easeBand, formatZoom, shownKeyframes, zoomOf } from './keyframes';
import type { TimeMap } from './timeMapping';
import { ROW_HEIGHT } from './TrackHeaders';
import type { Side } from './useEditing';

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

function KeyframeBlock({ kf, map, selected, p }: { kf: Keyframe; map: TimeMap; selected: boolean; p: KeyframeTrackProps }) {
  const length = drawnLengthMs(kf);
  const left = map.placeOf(kf.timeMs);
  const width = Math.max(map.placeOf(kf.timeMs + length) - left, 0.02);
  const band = easeBand(length);
  const bandSecs = band ? (band.ms / 1000).toFixed(1) : '';
  return (
    <div
      data-testid={`keyframe-${kf.id}`}
      onPointerDown={(e) => p.onPressBlock(e, kf)}
      style={{ left: `${left * 100}%`, width: `${width * 100}%`, minWidth: 40 }}
      className={`absolute inset-y-2 cursor-grab rounded-md border text-[10px] font-semibold active:cursor-grabbing ${
        selected
          ? 'z-20 border-violet-300 bg-violet-500/45 text-white shadow-[0_0_12px_rgba(139,92,246,0.5)]'
          : 'z-10 border-violet-400/40 bg-violet-500/20 text-violet-100'
      }`}
    >
      {band && (
        <>
          <div
            title={`Ease In: ${bandSecs}s`}
            style={{ width: `${band.widthRatio * 100}%` }}
            className="absolute inset-y-0 left-0 flex items-center overflow-hidden rounded-l-md bg-gradient-to-r from-violet-300/25 to-transparent pl-1.5 text-[9px] font-normal"
          >
            ▶ {bandSecs}s
          </div>
          <div
            title={`Ease Out: ${bandSecs}s`}
            style={{ width: `${band.widthRatio * 100}%` }}
            className="absolute inset-y-0 right-0 flex items-center justify-end overflow-hidden rounded-r-md bg-gradient-to-l from-violet-300/25 to-transparent pr-1.5 text-[9px] font-normal"
          >
            {bandSecs}s ◀
          </div>
        </>
      )}
      <div className="pointer-events-none flex h-full items-center justify-center whitespace-nowrap px-2">Zoom {formatZoom(zoomOf(kf))}</div>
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
  return (
    <div className="relative border-b border-hairline" style={{ height: ROW_HEIGHT.keyframes }}>
      {shownKeyframes(p.keyframes, p.map, p.contentWidth, p.fromPx, p.toPx, p.selectedId).map((kf) => (
        <KeyframeBlock key={kf.id} kf={kf} map={p.map} selected={kf.id === p.selectedId} p={p} />
      ))}
    </div>
  );
});

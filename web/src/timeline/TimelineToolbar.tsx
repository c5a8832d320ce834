// The row above the tracks: play and readout, the editing group, timeline
// zoom, layout presets and aspect ratios. When the full row does not fit (a
// selected keyframe's panel in a 1280 px window, say), the editing buttons
// drop their words for their icons, then the layout presets for their
// initials; only a row too narrow even then scrolls.
import { Minus, Pause, Play, Plus } from 'lucide-react';
import { memo, type ReactNode, type Ref, type RefObject, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import type { AspectRatio } from '../project/model/types';
import { formatTimecode } from './ruler';
import { keepFocus, ToolButton } from './ToolButton';
import { ASPECT_RATIOS, SPLIT_PRESETS } from './types';
import { MAX_ZOOM, MIN_ZOOM } from './zoom';

export interface TimelineToolbarProps {
  isPlaying: boolean;
  readoutRef: Ref<HTMLSpanElement>;
  /** What the export will last: the trim range less its cuts. */
  exportedDurationMs: number;
  onTogglePlay(): void;
  /** The editing group, in its compact form when asked. */
  editing(compact: boolean): ReactNode;
  /** Changes whenever the editing group's content changes (a panel shown, other buttons). */
  editingLayout: string;
  zoomLevel: number;
  onZoomOut(): void;
  onZoomIn(): void;
  onZoomReset(): void;
  previewSplitRatio: number;
  onPreviewSplitRatioChange?(ratio: number): void;
  aspectRatio: string;
  onAspectRatioChange(ratio: AspectRatio): void;
}

const Divider = () => <div className="mx-1 h-5 w-px shrink-0 bg-hairline-hover" />;

/** How much of the row gives up its words: nothing, the editing buttons, also the layout presets. */
const MOST_COMPACT = 2;

/**
 * How compact the row must be: one step more while it overflows, one step
 * back once the row is as wide as the step before needed. New content starts
 * from the full row again. Measured when the row or its editing group changes
 * size, after the page's own layout and before paint: reading the row's widths
 * while an edit renders would force a layout of the whole changed page.
 */
function useCompactRow(row: RefObject<HTMLDivElement>, group: RefObject<HTMLDivElement>, contentKey: string): number {
  const [level, setLevel] = useState(0);
  const levelRef = useRef(level);
  levelRef.current = level;
  const needed = useRef<number[]>([]);
  useLayoutEffect(() => {
    needed.current = [];
    setLevel(0);
  }, [contentKey]);
  useEffect(() => {
    const el = row.current;
    if (!el || typeof ResizeObserver === 'undefined') return undefined;
    const check = () => {
      // Each step is rendered at once and measured again, so this frame paints the row as it settles.
      for (let step = 0; step <= MOST_COMPACT && el.clientWidth > 0; step++) {
        const at = levelRef.current;
        needed.current[at] = el.scrollWidth;
        let next = at;
        if (el.scrollWidth > el.clientWidth + 1 && at < MOST_COMPACT) next = at + 1;
        else if (at > 0 && el.clientWidth >= (needed.current[at - 1] ?? Infinity)) next = at - 1;
        if (next === at) return;
        flushSync(() => setLevel(next));
      }
    };
    const observer = new ResizeObserver(check);
    observer.observe(el);
    if (group.current) observer.observe(group.current);
    return () => observer.disconnect();
  }, [row, group]);
  return level;
}

type ViewControlsProps = Pick<
  TimelineToolbarProps,
  | 'zoomLevel'
  | 'onZoomOut'
  | 'onZoomIn'
  | 'onZoomReset'
  | 'previewSplitRatio'
  | 'onPreviewSplitRatioChange'
  | 'aspectRatio'
  | 'onAspectRatioChange'
> & { presetInitials: boolean };

/** Timeline zoom, layout presets and aspect ratios: left as they are by an edit. */
const ViewControls = memo(function ViewControls(p: ViewControlsProps) {
  return (
    <>
      <div className="flex shrink-0 items-center gap-0.5">
        <ToolButton title="Zoom Out Timeline (−)" onClick={p.onZoomOut} disabled={p.zoomLevel <= MIN_ZOOM}>
          <Minus size={13} />
        </ToolButton>
        <ToolButton title="Reset Timeline Zoom (1.0x / Fit)" onClick={p.onZoomReset} className="w-12 justify-center font-mono">
          {p.zoomLevel.toFixed(1)}x
        </ToolButton>
        <ToolButton title="Zoom In Timeline (+)" onClick={p.onZoomIn} disabled={p.zoomLevel >= MAX_ZOOM}>
          <Plus size={13} />
        </ToolButton>
      </div>
      {p.onPreviewSplitRatioChange && (
        <>
          <Divider />
          {SPLIT_PRESETS.map((preset) => (
            <ToolButton
              key={preset.ratio}
              title={preset.title}
              aria-label={preset.label}
              active={Math.round(p.previewSplitRatio) === preset.ratio}
              onClick={() => p.onPreviewSplitRatioChange?.(preset.ratio)}
            >
              {p.presetInitials ? preset.label[0] : preset.label}
            </ToolButton>
          ))}
        </>
      )}
      <Divider />
      {ASPECT_RATIOS.map((ratio) => (
        <ToolButton key={ratio} active={p.aspectRatio === ratio} onClick={() => p.onAspectRatioChange(ratio)}>
          {ratio}
        </ToolButton>
      ))}
    </>
  );
});

export function TimelineToolbar(p: TimelineToolbarProps) {
  const row = useRef<HTMLDivElement>(null);
  const group = useRef<HTMLDivElement>(null);
  const level = useCompactRow(row, group, p.editingLayout);
  return (
    <div
      ref={row}
      data-testid="timeline-toolbar"
      data-compact={level || undefined}
      className="custom-scrollbar flex h-11 shrink-0 items-center gap-1 overflow-x-auto border-b border-hairline bg-surface-50 px-2"
    >
      <button
        type="button"
        title={p.isPlaying ? 'Pause (Space)' : 'Play (Space)'}
        onMouseDown={keepFocus}
        onClick={p.onTogglePlay}
        className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-violet-500 text-white transition-colors hover:bg-violet-400"
      >
        {p.isPlaying ? <Pause size={15} fill="currentColor" /> : <Play size={15} fill="currentColor" className="ml-0.5" />}
      </button>
      <div className="ml-1 flex shrink-0 items-center gap-1.5 font-mono text-xs tabular-nums text-text-secondary">
        <span className={`h-1.5 w-1.5 rounded-full ${p.isPlaying ? 'bg-accent shadow-glow-sm' : 'bg-surface-300'}`} />
        <span ref={p.readoutRef} data-testid="timeline-readout" className="text-text-primary" />
        <span>/ {formatTimecode(p.exportedDurationMs)}</span>
      </div>
      <Divider />
      <div ref={group} className="flex shrink-0 items-center gap-1">
        {p.editing(level >= 1)}
      </div>
      <div className="flex-1" />
      <ViewControls
        zoomLevel={p.zoomLevel}
        onZoomOut={p.onZoomOut}
        onZoomIn={p.onZoomIn}
        onZoomReset={p.onZoomReset}
        previewSplitRatio={p.previewSplitRatio}
        onPreviewSplitRatioChange={p.onPreviewSplitRatioChange}
        aspectRatio={p.aspectRatio}
        onAspectRatioChange={p.onAspectRatioChange}
        presetInitials={level >= 2}
      />
    </div>
  );
}

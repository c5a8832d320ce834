// The row above the tracks: play and readout, the editing group, timeline
// zoom, layout presets and aspect ratios.
import { Minus, Pause, Play, Plus } from 'lucide-react';
import type { ReactNode, Ref } from 'react';
import type { AspectRatio } from '../project/model/types';
import { formatTimecode } from './ruler';
import { ToolButton } from './ToolButton';
import { ASPECT_RATIOS, SPLIT_PRESETS } from './types';
import { MAX_ZOOM, MIN_ZOOM } from './zoom';

export interface TimelineToolbarProps {
  isPlaying: boolean;
  readoutRef: Ref<HTMLSpanElement>;
  editedDurationMs: number;
  onTogglePlay(): void;
  editing: ReactNode;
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

export function TimelineToolbar(p: TimelineToolbarProps) {
  return (
    <div className="custom-scrollbar flex h-11 shrink-0 items-center gap-1 overflow-x-auto border-b border-hairline bg-surface-50 px-2">
      <button
        type="button"
        title={p.isPlaying ? 'Pause (Space)' : 'Play (Space)'}
        onClick={p.onTogglePlay}
        className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-violet-500 text-white transition-colors hover:bg-violet-400"
      >
        {p.isPlaying ? <Pause size={15} fill="currentColor" /> : <Play size={15} fill="currentColor" className="ml-0.5" />}
      </button>
      <div className="ml-1 flex shrink-0 items-center gap-1.5 font-mono text-xs tabular-nums text-text-secondary">
        <span className={`h-1.5 w-1.5 rounded-full ${p.isPlaying ? 'bg-accent shadow-glow-sm' : 'bg-surface-300'}`} />
        <span ref={p.readoutRef} data-testid="timeline-readout" className="text-text-primary" />
        <span>/ {formatTimecode(p.editedDurationMs)}</span>
      </div>
      <Divider />
      <div className="flex shrink-0 items-center gap-1">{p.editing}</div>
      <div className="flex-1" />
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
              active={Math.round(p.previewSplitRatio) === preset.ratio}
              onClick={() => p.onPreviewSplitRatioChange?.(preset.ratio)}
            >
              {preset.label}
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
    </div>
  );
}

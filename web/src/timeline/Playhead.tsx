// The playhead line with its grab strip and knob. Its place is written by
// the timeline directly (left, in percent of the content), not rendered. The
// line and knob are drawn over the tracks; the grab strip lies under the blocks,
// markers and handles, so that whatever stands at the playhead can still be
// grabbed (a press on the bare tracks scrubs anyway).
import { forwardRef } from 'react';
import type { MouseEvent } from 'react';

const noMenu = (e: MouseEvent) => e.preventDefault();

export const Playhead = forwardRef<HTMLDivElement>(function Playhead(_props, ref) {
  return (
    <div ref={ref} data-testid="playhead" className="pointer-events-none absolute inset-y-0 w-0">
      <div className="absolute inset-y-0 -left-px z-40 w-0.5 bg-accent shadow-glow-sm" />
      <div
        title="Drag Playhead (Left or Right Click)"
        onContextMenu={noMenu}
        className="pointer-events-auto absolute inset-y-0 -left-3.5 z-[5] w-7 cursor-grab"
      />
      <div
        title="Drag Playhead across Timeline"
        onContextMenu={noMenu}
        className="pointer-events-auto absolute -left-[7px] top-0 z-40 h-3.5 w-3.5 cursor-grab rounded-b-full rounded-t-sm bg-accent"
      />
    </div>
  );
});

/** The hover line with its recording-time label; shown and placed directly. */
export const HoverLine = forwardRef<HTMLDivElement>(function HoverLine(_props, ref) {
  return (
    <div ref={ref} data-testid="hover-line" className="group/hover pointer-events-none absolute inset-y-0 z-30 hidden w-px bg-white/40">
      <span className="absolute left-1 top-6 whitespace-nowrap group-data-[side=before]/hover:left-auto group-data-[side=before]/hover:right-1 rounded bg-surface-100 px-1 font-mono text-[9px] text-text-primary" />
    </div>
  );
});

// The audio row: a canvas as wide as the view that stays in place beside the
// header column while the content scrolls under it, redrawn per visible pixel
// column from the sessions' levels (never one element per bar). A cut, an
// undo, a scroll or a zoom redraws at most a view's width of columns, and only
// the stretches whose columns changed.
import { memo, useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import type { RefObject } from 'react';
import type { Scene } from '../project/model/types';
import type { TimeMap } from './timeMapping';
import { ROW_HEIGHT } from './TrackHeaders';
import { HEADER_COLUMN_PX } from './trackView';
import { columnHeights } from './waveform';
import { changedBands } from './waveformBands';
import { waveformLevels } from './waveformLevels';

/** Of the row's height, the tallest bar's (the rest is its margin). */
const TALLEST = 0.96;
/** Silence shows as a thin line rather than nothing. */
const SHORTEST_PX = 1;
const TOP_COLOUR = '#a78bfa'; // violet
const BOTTOM_COLOUR = '#22d3ee'; // cyan

export interface WaveformTrackProps {
  areaRef: RefObject<HTMLDivElement>;
  map: TimeMap;
  scenes: readonly Scene[];
  contentWidth: number;
  viewportWidth: number;
  muted: boolean;
}

/** Bars of columns first..last, in a context scaled to CSS pixels. */
function drawBars(context: CanvasRenderingContext2D, heights: Float32Array, first: number, last: number, height: number): void {
  const gradient = context.createLinearGradient(0, 0, 0, height);
  gradient.addColorStop(0, TOP_COLOUR);
  gradient.addColorStop(1, BOTTOM_COLOUR);
  context.fillStyle = gradient;
  const middle = height / 2;
  for (let x = first; x <= last; x++) {
    if (heights[x] <= 0) continue;
    const bar = Math.max(SHORTEST_PX, heights[x] * TALLEST * height);
    context.fillRect(x, middle - bar / 2, 1, bar);
  }
}

export const WaveformTrack = memo(function WaveformTrack(p: WaveformTrackProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const frame = useRef<number | null>(null);
  const height = ROW_HEIGHT.audio;
  const width = Math.max(1, Math.min(p.viewportWidth, p.contentWidth));

  const latest = useRef(p);
  latest.current = p;
  // The view's scroll position as its scroll events report it: reading it off
  // the track area while drawing after an edit would force a layout of the
  // changed page before the frame's own.
  const scrollLeft = useRef(0);
  // The heights on the canvas now, at its pixel ratio; none when it holds nothing drawn (new, resized or lost).
  const shown = useRef<{ heights: Float32Array; ratio: number } | null>(null);

  const draw = useCallback(() => {
    frame.current = null;
    const canvas = canvasRef.current;
    const { map, scenes, contentWidth, viewportWidth } = latest.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context) return;
    const ratio = window.devicePixelRatio || 1;
    const columns = Math.round(canvas.width / ratio);
    const heights = columnHeights({
      map,
      scenes,
      contentWidth,
      // Content that just became shorter holds the view at its new end.
      scrollLeft: Math.min(scrollLeft.current, Math.max(0, contentWidth - viewportWidth)),
      columns,
      levelsOf: (scene) => waveformLevels.levelsOf(scene),
      onMissingTile: (scene, tile) => waveformLevels.requestTile(scene, tile),
    });
    const before = shown.current;
    shown.current = { heights, ratio };
    context.setTransform(1, 0, 0, 1, 0, 0);
    if (!before || before.ratio !== ratio || before.heights.length !== heights.length) {
      context.clearRect(0, 0, canvas.width, canvas.height);
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      drawBars(context, heights, 0, heights.length - 1, height);
      return;
    }
    // No bar reaches across a band's edges: each band is cleared and drawn as a whole drawing would leave it.
    for (const band of changedBands(before.heights, heights, ratio, canvas.width)) {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(band.fromPx, 0, band.toPx - band.fromPx, canvas.height);
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      drawBars(context, heights, band.first, band.last, height);
    }
  }, [height]);

  const redraw = useCallback(() => {
    if (frame.current === null) frame.current = requestAnimationFrame(draw);
  }, [draw]);

  // The backing store matches the pixels shown; a size change redraws at once.
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    shown.current = null;
    draw();
  }, [width, height, draw]);

  // A canvas whose context was lost comes back empty.
  useEffect(() => {
    const canvas = canvasRef.current;
    const restored = () => {
      shown.current = null;
      draw();
    };
    canvas?.addEventListener('contextrestored', restored);
    return () => canvas?.removeEventListener('contextrestored', restored);
  }, [draw]);

  // New cuts, scenes or zoom: redrawn before the next paint.
  useLayoutEffect(() => {
    draw();
  }, [p.map, p.scenes, p.contentWidth, draw]);

  useEffect(() => {
    const area = p.areaRef.current;
    const scrolled = () => {
      if (!area || area.scrollLeft === scrollLeft.current) return;
      scrollLeft.current = area.scrollLeft;
      redraw();
    };
    scrolled();
    area?.addEventListener('scroll', scrolled, { passive: true });
    const stop = waveformLevels.subscribe(redraw);
    return () => {
      area?.removeEventListener('scroll', scrolled);
      stop();
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    };
  }, [p.areaRef, redraw]);

  return (
    <div
      data-testid="waveform"
      className={`border-b border-hairline ${p.muted ? 'opacity-25' : ''}`}
      style={{ height }}
    >
      <canvas ref={canvasRef} className="sticky block" style={{ left: HEADER_COLUMN_PX, width, height }} />
    </div>
  );
});

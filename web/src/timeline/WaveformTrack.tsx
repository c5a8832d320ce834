// The audio row: a canvas as wide as the view that stays in place beside the
// header column while the content scrolls under it, redrawn per visible pixel
// column from the sessions' levels (never one element per bar). A cut, an
// undo, a scroll or a zoom redraws at most a view's width of columns.
import { memo, useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import type { RefObject } from 'react';
import type { Scene } from '../project/model/types';
import type { TimeMap } from './timeMapping';
import { ROW_HEIGHT } from './TrackHeaders';
import { HEADER_COLUMN_PX } from './trackView';
import { columnHeights } from './waveform';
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

  const draw = useCallback(() => {
    frame.current = null;
    const canvas = canvasRef.current;
    const { map, scenes, contentWidth, viewportWidth } = latest.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context) return;
    const ratio = window.devicePixelRatio || 1;
    const columns = Math.round(canvas.width / ratio);
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, canvas.width, canvas.height);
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
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    const gradient = context.createLinearGradient(0, 0, 0, height);
    gradient.addColorStop(0, TOP_COLOUR);
    gradient.addColorStop(1, BOTTOM_COLOUR);
    context.fillStyle = gradient;
    const middle = height / 2;
    for (let x = 0; x < heights.length; x++) {
      if (heights[x] <= 0) continue;
      const bar = Math.max(SHORTEST_PX, heights[x] * TALLEST * height);
      context.fillRect(x, middle - bar / 2, 1, bar);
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
    draw();
  }, [width, height, draw]);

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

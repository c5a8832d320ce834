// The preview's frame loop, drawn on demand: a frame is drawn when something
// asks for one (see StudioCanvas: a property, a seek or scrub, a new video
// frame, a drag, a loaded image, a resize, the end of an export), and frames
// follow each other only while the clock plays or a spring still moves. A
// frame that would come out identical to the last is never drawn, so a paused
// editor asks for no animation frames at all. While a native export runs
// nothing is drawn or reported and no frame is asked for.
import { type MutableRefObject, useEffect, useRef } from 'react';

import type { Cut, Keyframe, PreviewConfig, Scene, TrackingEvent } from '../project/model/types';
import { setDrawingScale } from './drawingScale';
import { DemandLoop } from './frameDemand';
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './geometry';
import type { MediaRegistry } from './PreviewMedia';
import type { PictureRelay } from './pictureRelay';
import type { PlaybackClock } from './playback';
import { isExportClockMode, onExportClockMode } from './previewClock';
import type { PreviewRenderer } from './previewRenderer';

/** What the loop reads of the canvas's properties at every step. */
export interface PreviewLoopProps {
  scenes: Scene[];
  keyframes: Keyframe[];
  trackingEvents: TrackingEvent[];
  config: PreviewConfig | Partial<PreviewConfig>;
  cuts: Cut[];
  previewCutRange: { startMs: number; endMs: number } | null | undefined;
  playEndMs?: number | null;
  activeShortcut: string;
}

export interface PreviewLoopParts {
  canvasRef: MutableRefObject<HTMLCanvasElement | null>;
  propsRef: MutableRefObject<PreviewLoopProps>;
  clock: PlaybackClock;
  renderer: PreviewRenderer;
  registry: MediaRegistry;
  /** While playing, the video's pictures converted off the main thread. */
  relay: PictureRelay;
}

/**
 * Draws one frame: the composition keeps its 1920 x 1080 coordinates, scaled
 * by the context's transform onto a backing store of the pixels shown.
 */
function drawStep(parts: PreviewLoopParts, nowMs: number, resumed: boolean): boolean {
  if (isExportClockMode()) return false;
  const { canvasRef, propsRef, clock, renderer, registry, relay } = parts;
  // After a still spell the first step measures its time from now.
  if (resumed) clock.restart(nowMs);
  const props = propsRef.current;
  const result = clock.step(nowMs, {
    scenes: props.scenes ?? [],
    cuts: props.cuts ?? [],
    previewCutRange: props.previewCutRange,
    playEndMs: props.playEndMs ?? null,
    exportRunning: false,
  });
  if (result.kind !== 'frame') return false;
  const canvas = canvasRef.current;
  const ctx = canvas && canvas.width > 0 && canvas.height > 0 ? canvas.getContext('2d') : null;
  if (ctx && canvas) {
    try {
      const scale = canvas.width / CANVAS_WIDTH;
      ctx.setTransform(scale, 0, 0, canvas.height / CANVAS_HEIGHT, 0, 0);
      setDrawingScale(ctx, scale);
      const video = registry.videos.get(result.current.scene.id) ?? null;
      renderer.render(
        ctx,
        result,
        { video, webcam: registry.webcamElement, videoPicture: clock.playing && video ? relay.source(video) : null },
        {
          config: props.config ?? {},
          keyframes: props.keyframes ?? [],
          trackingEvents: props.trackingEvents ?? [],
          activeShortcut: props.activeShortcut ?? '',
        },
      );
    } catch (error) {
      console.error('[StudioCanvas] Frame drawing failed:', error);
    }
  }
  return clock.playing || !renderer.isSettled();
}

/** Runs the loop for the preview's life; returns the stable function that asks for a frame. */
export function usePreviewLoop(parts: PreviewLoopParts): () => void {
  const latest = useRef(parts);
  latest.current = parts;
  const loopRef = useRef<DemandLoop | null>(null);
  const invalidate = useRef(() => loopRef.current?.invalidate()).current;

  useEffect(() => {
    const loop = new DemandLoop((nowMs, resumed) => drawStep(latest.current, nowMs, resumed));
    loopRef.current = loop;
    const stopExportWatch = onExportClockMode((running) => {
      if (!running) loop.invalidate();
    });
    loop.invalidate();
    return () => {
      stopExportWatch();
      loop.stop();
      if (loopRef.current === loop) loopRef.current = null;
    };
  }, []);

  return invalidate;
}

// The preview's frame loop: one step per animation frame (a 1000/60 ms timer
// while a native export runs), reading the newest properties every step.
import { type MutableRefObject, useEffect } from 'react';

import type { Cut, Keyframe, PreviewConfig, Scene, TrackingEvent } from '../project/model/types';
import type { MediaRegistry } from './PreviewMedia';
import type { PlaybackClock } from './playback';
import { isExportClockMode } from './previewClock';
import type { PreviewRenderer } from './previewRenderer';

/** What the loop reads of the canvas's properties at every step. */
export interface PreviewLoopProps {
  scenes: Scene[];
  keyframes: Keyframe[];
  trackingEvents: TrackingEvent[];
  config: PreviewConfig | Partial<PreviewConfig>;
  cuts: Cut[];
  previewCutRange: { startMs: number; endMs: number } | null | undefined;
  activeShortcut: string;
}

export interface PreviewLoopParts {
  canvasRef: MutableRefObject<HTMLCanvasElement | null>;
  propsRef: MutableRefObject<PreviewLoopProps>;
  clock: PlaybackClock;
  renderer: PreviewRenderer;
  registry: MediaRegistry;
}

const EXPORT_TICK_MS = 1000 / 60;

/** Restarts whenever `restartKeys` change; the springs, clock and current scene carry over. */
export function usePreviewLoop(parts: PreviewLoopParts, restartKeys: unknown[]): void {
  useEffect(() => {
    const { canvasRef, propsRef, clock, renderer, registry } = parts;
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let stopped = false;
    const tick = () => {
      if (stopped) return;
      const props = propsRef.current;
      const scenes = props.scenes ?? [];
      const result = clock.step(performance.now(), {
        scenes,
        cuts: props.cuts ?? [],
        previewCutRange: props.previewCutRange,
        exportRunning: isExportClockMode(),
      });
      if (result.kind === 'suspended') {
        timer = setTimeout(tick, EXPORT_TICK_MS);
        return;
      }
      const ctx = canvasRef.current?.getContext('2d');
      if (result.kind === 'frame' && ctx) {
        try {
          renderer.render(ctx, result, {
            video: registry.videos.get(result.current.scene.id) ?? null,
            webcam: registry.webcamElement,
          }, {
            config: props.config ?? {},
            keyframes: props.keyframes ?? [],
            trackingEvents: props.trackingEvents ?? [],
            activeShortcut: props.activeShortcut ?? '',
          });
        } catch (error) {
          console.error('[StudioCanvas] Frame drawing failed:', error);
        }
      }
      frame = requestAnimationFrame(tick);
    };
    clock.restart(performance.now());
    tick();
    return () => {
      stopped = true;
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, restartKeys);
}

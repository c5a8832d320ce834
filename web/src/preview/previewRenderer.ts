// What the preview keeps between frames (springs, the cursor's last point, the
// webcam's live position and drag state, the camera last drawn) and the frame
// step that turns a clock step into a drawn frame.
import type { Keyframe, PreviewConfig, TrackingEvent, WebcamPosition } from '../project/model/types';
import { drawFrame } from './drawFrame';
import { type Camera, CANVAS_CENTER, type Point, webcamBox } from './geometry';
import { createMotionState, type MotionState, stepMotion } from './motion';
import type { SceneAt } from './playback';
import { createWebcamSprings } from './spring';
import { stepWebcamOverlay, type WebcamSprings } from './webcamOverlay';

export interface RenderInputs {
  config: Partial<PreviewConfig>;
  keyframes: readonly Keyframe[];
  trackingEvents: readonly TrackingEvent[];
  activeShortcut: string;
}

export interface FrameMedia {
  video: HTMLVideoElement | null;
  webcam: HTMLVideoElement | null;
}

const HAVE_CURRENT_DATA = 2;

export class PreviewRenderer {
  readonly motion: MotionState = createMotionState();
  readonly webcamSprings: WebcamSprings = createWebcamSprings();
  livePosition: WebcamPosition;
  dragging = false;
  grab: Point = { x: 0, y: 0 };
  camera: Camera = { zoom: 1, centerX: CANVAS_CENTER.x, centerY: CANVAS_CENTER.y };

  constructor(position: WebcamPosition | undefined) {
    this.livePosition = position ? { x: position.x, y: position.y } : { x: 0.88, y: 0.85 };
  }

  /**
   * No spring moves visibly any more: a frame drawn now would look like the
   * last one (given the same clock). Canvas pixels for the positions, a ten
   * thousandth for the zoom, a thousandth for the scale and opacity.
   */
  isSettled(): boolean {
    const { camera, cursor } = this.motion;
    return (
      camera.zoom.isAtRest(1e-4) &&
      camera.centerX.isAtRest(0.02) &&
      camera.centerY.isAtRest(0.02) &&
      cursor.x.isAtRest(0.02) &&
      cursor.y.isAtRest(0.02) &&
      cursor.scale.isAtRest(1e-3) &&
      this.webcamSprings.opacity.isAtRest(1e-3) &&
      this.webcamSprings.slide.isAtRest(0.02)
    );
  }

  forgetCursor(): void {
    this.motion.lastPoint = null;
  }

  dispose(): void {
    this.motion.cursor.dispose();
  }

  render(
    ctx: CanvasRenderingContext2D,
    step: { clockMs: number; dt: number; current: SceneAt },
    media: FrameMedia,
    inputs: RenderInputs,
  ): void {
    const { config } = inputs;
    const motion = stepMotion(this.motion, {
      clockMs: step.clockMs,
      dt: step.dt,
      sceneStartMs: step.current.startMs,
      sceneDurationMs: step.current.scene.durationMs || 0,
      hasVideo: media.video !== null,
      events: inputs.trackingEvents,
      keyframes: inputs.keyframes,
      config,
    });
    this.camera = motion.camera;
    const video = media.video;
    const hasFrame = video !== null && video.readyState >= HAVE_CURRENT_DATA;
    let webcam = null;
    if (config.showWebcam !== false) {
      const box = webcamBox(config, this.livePosition);
      const place = stepWebcamOverlay(this.webcamSprings, box, motion.camera, this.dragging, config, step.clockMs);
      const cam = media.webcam;
      webcam = { place, player: cam ? { source: cam, readyState: cam.readyState, currentTime: cam.currentTime } : null };
    }
    drawFrame(ctx, {
      config,
      camera: motion.camera,
      cursor: motion.cursor,
      cursorScale: motion.cursorScale,
      click: motion.click,
      video: hasFrame ? { source: video, width: video.videoWidth, height: video.videoHeight } : null,
      webcam,
      shortcut: inputs.activeShortcut,
    });
  }
}

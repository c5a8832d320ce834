// What the preview keeps between frames (springs, the cursor's last point, the
// webcam's live position and drag state, the camera last drawn, the still
// layers' bitmap) and the frame step that turns a clock step into a frame
// description, which `draw` then paints.
import type { Keyframe, PreviewConfig, TrackingEvent, WebcamPosition } from '../project/model/types';
import { importedRangesOf } from '../project/model/importedRanges';
import type { VideoFrameSource } from './drawCard';
import { drawFrame, type PreviewFrame } from './drawFrame';
import { type Camera, CANVAS_CENTER, type LookConfig, type Point, type Rect, recordingRect, webcamBox, withRecordingShape } from './geometry';
import { createMotionState, type MotionState, stepMotion } from './motion';
import type { SceneAt } from './playback';
import { createWebcamSprings } from './spring';
import { StillLayers } from './stillLayers';
import { stepWebcamOverlay, type WebcamSprings } from './webcamOverlay';

export interface RenderInputs {
  config: Partial<PreviewConfig>;
  keyframes: readonly Keyframe[];
  trackingEvents: readonly TrackingEvent[];
  /** No longer drawn: the keystroke pill shows the key combinations of the tracked input. */
  activeShortcut?: string;
}

export interface FrameMedia {
  video: HTMLVideoElement | null;
  webcam: HTMLVideoElement | null;
  /** The video's picture made ready elsewhere, drawn instead of the element; none draws the element. */
  videoPicture?: VideoFrameSource | null;
}

const HAVE_METADATA = 1;
const HAVE_CURRENT_DATA = 2;

export class PreviewRenderer {
  readonly motion: MotionState = createMotionState();
  readonly webcamSprings: WebcamSprings = createWebcamSprings();
  readonly still = new StillLayers();
  livePosition: WebcamPosition;
  dragging = false;
  grab: Point = { x: 0, y: 0 };
  camera: Camera = { zoom: 1, centerX: CANVAS_CENTER.x, centerY: CANVAS_CENTER.y };
  /** Where the recording was last drawn; null before its size is known. */
  recording: Rect | null = null;
  /** The recording's size last drawn: the card's shape for the pointer between frames. */
  private size: { w: number; h: number } | null = null;

  /** The look as drawn: with the recording's shape once its size is known. */
  shaped(config: LookConfig): LookConfig {
    return this.size ? withRecordingShape(config, this.size.w, this.size.h) : config;
  }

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
    // Nothing runs between frames: the springs' pulses are timed on their own clock.
  }

  /** Moves the springs by one clock step and describes the frame to draw. */
  step(step: { clockMs: number; dt: number; current: SceneAt }, media: FrameMedia, inputs: RenderInputs): PreviewFrame {
    const video = media.video;
    const hasFrame = video !== null && video.readyState >= HAVE_CURRENT_DATA;
    // The size is known with the metadata, a while before the first picture: the card
    // (and its still layer) takes the recording's shape then, not again with the picture.
    const size =
      video !== null && video.readyState >= HAVE_METADATA && video.videoWidth > 0 && video.videoHeight > 0
        ? { w: video.videoWidth, h: video.videoHeight }
        : null;
    if (size) this.size = size;
    const config = this.shaped(inputs.config);
    this.recording = hasFrame && size ? recordingRect(config, size.w, size.h) : null;
    const motion = stepMotion(this.motion, {
      clockMs: step.clockMs,
      dt: step.dt,
      sceneStartMs: step.current.startMs,
      sceneDurationMs: step.current.scene.durationMs || 0,
      hasVideo: video !== null,
      events: inputs.trackingEvents,
      keyframes: inputs.keyframes,
      untracked: importedRangesOf(step.current.scene).map((r) => ({
        startMs: step.current.startMs + r.startMs,
        endMs: step.current.startMs + r.endMs,
      })),
      config,
      recording: this.recording ?? undefined,
    });
    this.camera = motion.camera;
    let webcam = null;
    if (config.showWebcam !== false) {
      const box = webcamBox(config, this.livePosition);
      const place = stepWebcamOverlay(this.webcamSprings, box, motion.camera, this.dragging, config, step.clockMs);
      const cam = media.webcam;
      webcam = {
        place,
        player: cam
          ? { source: cam, readyState: cam.readyState, currentTime: cam.currentTime, width: cam.videoWidth, height: cam.videoHeight }
          : null,
      };
    }
    return {
      config,
      camera: motion.camera,
      cursor: motion.cursorShown ? motion.cursor : null,
      cursorScale: motion.cursorScale,
      click: motion.click,
      video: hasFrame ? (media.videoPicture ?? { source: video, width: video.videoWidth, height: video.videoHeight }) : null,
      webcam,
      keystroke: motion.keystroke,
    };
  }

  /** Paints a frame description; the context's transform maps the 1920 x 1080 canvas. */
  draw(ctx: CanvasRenderingContext2D, frame: PreviewFrame): void {
    drawFrame(ctx, frame, this.still);
  }

  render(
    ctx: CanvasRenderingContext2D,
    step: { clockMs: number; dt: number; current: SceneAt },
    media: FrameMedia,
    inputs: RenderInputs,
  ): void {
    this.draw(ctx, this.step(step, media, inputs));
  }
}

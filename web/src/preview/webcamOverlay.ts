// Where the webcam overlay is drawn this frame: it fades and slides aside while
// the camera zooms in close to it, and bobs gently with the floating look.
import { LOOKS } from '../project/looks/looks';
import type { Camera, LookConfig, Rect } from './geometry';
import type { createWebcamSprings } from './spring';

const WEBCAM = LOOKS.webcam;

export type WebcamSprings = ReturnType<typeof createWebcamSprings>;

export interface WebcamPlacement {
  x: number;
  y: number;
  /** Top of the floating shadow, which does not bob. */
  shadowY: number;
  side: number;
  opacity: number;
  /** How far the tile is slid aside, canvas pixels. */
  slide: number;
}

const FIXED_STEP_S = 1 / 60;

export function webcamTargets(camera: Camera, box: Rect, dragging: boolean): { opacity: number; slide: number } {
  if (dragging) return { opacity: 1, slide: 0 };
  const dodge = WEBCAM.dodge;
  const dist = Math.hypot(camera.centerX - (box.x + box.width / 2), camera.centerY - (box.y + box.height / 2));
  return dist < dodge.reachPerSide * box.width && camera.zoom > dodge.minZoom
    ? { opacity: dodge.opacity, slide: dodge.slidePx }
    : { opacity: 1, slide: 0 };
}

/** Steps the overlay's springs by the fixed 1/60 s (the slide rests while dragging) and places the box. */
export function stepWebcamOverlay(
  springs: WebcamSprings,
  box: Rect,
  camera: Camera,
  dragging: boolean,
  config: LookConfig,
  clockMs: number,
): WebcamPlacement {
  const target = webcamTargets(camera, box, dragging);
  springs.opacity.setTarget(target.opacity);
  springs.slide.setTarget(target.slide);
  const opacity = springs.opacity.update(FIXED_STEP_S);
  const slide = dragging ? 0 : springs.slide.update(FIXED_STEP_S);
  return placeWebcam(box, opacity, slide, dragging, config, clockMs);
}

/** The box with its slide, and the floating look's bob of a 4 s period, its shadow below the resting place. */
export function placeWebcam(box: Rect, opacity: number, slide: number, dragging: boolean, config: LookConfig, clockMs: number): WebcamPlacement {
  const g = box.width;
  const float = WEBCAM.float;
  const bob =
    config.webcamFloat3d && !dragging
      ? Math.max(float.bobMinPx, float.bobPerSide * g) * Math.sin((2 * Math.PI * clockMs) / float.bobPeriodMs)
      : 0;
  return { x: box.x + slide, y: box.y + bob, shadowY: box.y + float.dropPerSide * g, side: g, opacity, slide };
}

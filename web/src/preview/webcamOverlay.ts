// Where the webcam overlay is drawn this frame: it fades and slides aside while
// the camera zooms in close to it, and bobs gently with the floating look.
import type { Camera, LookConfig, Rect } from './geometry';
import type { createWebcamSprings } from './spring';

export type WebcamSprings = ReturnType<typeof createWebcamSprings>;

export interface WebcamPlacement {
  x: number;
  y: number;
  /** Top of the floating shadow, which does not bob. */
  shadowY: number;
  side: number;
  opacity: number;
}

const FIXED_STEP_S = 1 / 60;

export function webcamTargets(camera: Camera, box: Rect, dragging: boolean): { opacity: number; slide: number } {
  if (dragging) return { opacity: 1, slide: 0 };
  const dist = Math.hypot(camera.centerX - (box.x + box.width / 2), camera.centerY - (box.y + box.height / 2));
  return dist < 1.2 * box.width && camera.zoom > 1.3 ? { opacity: 0.35, slide: -30 } : { opacity: 1, slide: 0 };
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
  const g = box.width;
  const bob = config.webcamFloat3d && !dragging ? Math.max(4, 0.045 * g) * Math.sin((2 * Math.PI * (clockMs / 1000)) / 4) : 0;
  return { x: box.x + slide, y: box.y + bob, shadowY: box.y + 0.14 * g, side: g, opacity };
}

// The preview canvas's size: its box fits the composition's 16:9 into the room
// it is given, and its backing store holds exactly the device pixels of that
// box. The composition itself stays in 1920 x 1080 coordinates (a transform),
// so nothing is drawn at ten times the pixels shown.
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './geometry';

export interface CanvasSize {
  /** The box, CSS px. */
  cssWidth: number;
  cssHeight: number;
  /** The backing store, device px. */
  width: number;
  height: number;
}

/**
 * `roomWidth` x `roomHeight` CSS px are free for the canvas (a height of 0 or
 * less: only the width limits it); `pixelRatio` is the display's device
 * pixels per CSS px.
 */
export function fitCanvas(roomWidth: number, roomHeight: number, pixelRatio: number): CanvasSize | null {
  if (!(roomWidth > 0)) return null;
  const aspect = CANVAS_WIDTH / CANVAS_HEIGHT;
  const cssWidth = roomHeight > 0 ? Math.min(roomWidth, roomHeight * aspect) : roomWidth;
  const cssHeight = cssWidth / aspect;
  const ratio = Number.isFinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
  const width = Math.max(1, Math.round(cssWidth * ratio));
  const height = Math.max(1, Math.round(cssHeight * ratio));
  return { cssWidth, cssHeight, width, height };
}

// One preview frame, drawn from its description in a fixed order: background,
// card, recording, cursor, click effect, webcam overlay, keystroke pill. Each
// element saves and restores the drawing state so no setting leaks onward.
// Everything is given in pixels of the 1920 x 1080 canvas; the caller sets the
// context's transform (a backing store of another size, an export's frame).
import { LOOKS } from '../project/looks/looks';
import { drawBackground } from './drawBackground';
import { drawCard, drawRecording, type VideoFrameSource } from './drawCard';
import { compositionPx } from './drawingScale';
import { drawClickEffect, drawCursor } from './drawCursor';
import { drawWebcamShadow, drawWebcamTile, type WebcamFrameSource } from './drawWebcam';
import { applyCamera, type Camera, CANVAS_HEIGHT, CANVAS_WIDTH, contentRect, type LookConfig, type Point } from './geometry';
import type { ClickState } from './motion';
import { StillLayers } from './stillLayers';
import type { WebcamPlacement } from './webcamOverlay';

export interface PreviewFrame {
  config: LookConfig;
  camera: Camera;
  /** The cursor on the un-zoomed canvas; null when the recording has no tracked input (no cursor is drawn). */
  cursor: Point | null;
  cursorScale: number;
  click: ClickState;
  /** The current scene's video when it holds a frame; null draws the placeholder window. */
  video: VideoFrameSource | null;
  /** Null when the overlay is hidden. */
  webcam: { place: WebcamPlacement; player: WebcamFrameSource | null } | null;
  /** The key combination just pressed, shown in the pill; null shows none. */
  keystroke: string | null;
}

const PILL = LOOKS.keystrokes;

export function drawKeystrokePill(ctx: CanvasRenderingContext2D, text: string, config: LookConfig): void {
  const c = contentRect(config);
  const k = compositionPx(ctx, 1);
  ctx.save();
  ctx.font = PILL.font;
  const width = ctx.measureText(text).width + 2 * PILL.paddingX;
  const top = c.y + c.height - PILL.bottomPx;
  ctx.shadowColor = PILL.shadow.color;
  ctx.shadowBlur = PILL.shadow.blur * k;
  ctx.shadowOffsetY = (PILL.shadow.offsetY ?? 0) * k;
  ctx.beginPath();
  ctx.roundRect((CANVAS_WIDTH - width) / 2, top, width, PILL.height, PILL.radius);
  ctx.fillStyle = PILL.fill;
  ctx.fill();
  ctx.lineWidth = PILL.strokeWidth;
  ctx.strokeStyle = PILL.stroke;
  ctx.stroke();
  ctx.fillStyle = PILL.textColor;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, CANVAS_WIDTH / 2, top + PILL.height / 2);
  ctx.restore();
}

/**
 * Draws the frame. With `still`, the layers that stay the same from frame to
 * frame (background, card and its shadows, the resting webcam's shadow) are
 * copied from bitmaps made once per look instead of being painted again.
 */
export function drawFrame(ctx: CanvasRenderingContext2D, frame: PreviewFrame, still?: StillLayers): void {
  const { config } = frame;
  const place = frame.webcam?.place ?? null;
  // The resting webcam's shadow stays put (the floating look's bob moves the
  // tile, not its shadow); while the tile fades or slides it is drawn live.
  const restingShadow = place !== null && Math.abs(place.opacity - 1) < 1e-3 && Math.abs(place.slide) < 0.01 ? place : null;
  ctx.clearRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
  if (still) {
    still.drawBase(ctx, config);
  } else {
    drawBackground(ctx, config);
    drawCard(ctx, config);
  }
  drawRecording(ctx, config, frame.camera, frame.video);
  if (frame.cursor) {
    const drawnCursor = applyCamera(frame.cursor, frame.camera);
    drawCursor(ctx, drawnCursor, frame.cursorScale, config);
    if (frame.click.active) drawClickEffect(ctx, drawnCursor, frame.click.progress, config);
  }
  if (frame.webcam) {
    if (still && restingShadow) still.drawWebcamShadow(ctx, restingShadow, config);
    else drawWebcamShadow(ctx, frame.webcam.place, config);
    drawWebcamTile(ctx, frame.webcam.place, frame.webcam.player, config);
  }
  if (config.showKeystrokes === true && frame.keystroke) drawKeystrokePill(ctx, frame.keystroke, config);
}

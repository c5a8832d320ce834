// One preview frame, drawn from its description in a fixed order: background,
// card, recording, cursor, click effect, webcam overlay, keystroke pill. Each
// element saves and restores the drawing state so no setting leaks onward.
import { drawBackground } from './drawBackground';
import { drawCard, drawRecording, type VideoFrameSource } from './drawCard';
import { drawClickEffect, drawCursor } from './drawCursor';
import { drawWebcam, type WebcamFrameSource } from './drawWebcam';
import { applyCamera, type Camera, CANVAS_HEIGHT, CANVAS_WIDTH, contentRect, type LookConfig, type Point } from './geometry';
import type { ClickState } from './motion';
import type { WebcamPlacement } from './webcamOverlay';
import { compositionPx } from './drawingScale';

export interface PreviewFrame {
  config: LookConfig;
  camera: Camera;
  /** The cursor on the un-zoomed canvas. */
  cursor: Point;
  cursorScale: number;
  click: ClickState;
  /** The current scene's video when it holds a frame; null draws the placeholder window. */
  video: VideoFrameSource | null;
  /** Null when the overlay is hidden. */
  webcam: { place: WebcamPlacement; player: WebcamFrameSource | null } | null;
  shortcut: string;
}

export function drawKeystrokePill(ctx: CanvasRenderingContext2D, text: string, config: LookConfig): void {
  const c = contentRect(config);
  ctx.save();
  ctx.font = '600 13px monospace';
  const width = ctx.measureText(text).width + 32;
  const top = c.y + c.height - 50;
  ctx.shadowColor = 'rgba(0, 0, 0, 0.4)';
  ctx.shadowBlur = compositionPx(ctx, 20);
  ctx.shadowOffsetY = compositionPx(ctx, 10);
  ctx.beginPath();
  ctx.roundRect((CANVAS_WIDTH - width) / 2, top, width, 36, 18);
  ctx.fillStyle = 'rgba(15, 23, 42, 0.9)';
  ctx.fill();
  ctx.lineWidth = 1;
  ctx.strokeStyle = 'rgba(56, 189, 248, 0.4)';
  ctx.stroke();
  ctx.fillStyle = '#ffffff';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, CANVAS_WIDTH / 2, top + 18);
  ctx.restore();
}

export function drawFrame(ctx: CanvasRenderingContext2D, frame: PreviewFrame): void {
  const { config } = frame;
  ctx.clearRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
  drawBackground(ctx, config);
  drawCard(ctx, config);
  drawRecording(ctx, config, frame.camera, frame.video);
  const drawnCursor = applyCamera(frame.cursor, frame.camera);
  drawCursor(ctx, drawnCursor, frame.cursorScale, config);
  if (frame.click.active) drawClickEffect(ctx, drawnCursor, frame.click.progress, config);
  if (frame.webcam) drawWebcam(ctx, frame.webcam.place, frame.webcam.player, config);
  if (config.showKeystrokes === true && frame.shortcut) drawKeystrokePill(ctx, frame.shortcut, config);
}

// The card with its two shadows, and the recording seen through the camera.
import { type Camera, CANVAS_HEIGHT, contentRect, type LookConfig, type Rect, taskbarHeightPx } from './geometry';
import { compositionPx } from './drawingScale';

export interface VideoFrameSource {
  source: CanvasImageSource;
  /** The video's own size; 0 when not known yet. */
  width: number;
  height: number;
}

export const CARD_COLOR = '#0f172a';

export function cardRadius(config: LookConfig): number {
  return Math.max(4, config.borderRadius ?? 0);
}

export function drawCard(ctx: CanvasRenderingContext2D, config: LookConfig): void {
  const c = contentRect(config);
  const r = cardRadius(config);
  const blur = config.shadowBlur ?? 0;
  const layers = [
    { color: 'rgba(0, 0, 0, 0.55)', blur: blur + 30, offsetY: 32 },
    { color: 'rgba(0, 0, 0, 0.75)', blur: Math.max(8, blur / 2), offsetY: 8 },
  ];
  ctx.save();
  ctx.fillStyle = CARD_COLOR;
  for (const layer of layers) {
    ctx.shadowColor = layer.color;
    ctx.shadowBlur = compositionPx(ctx, layer.blur);
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = compositionPx(ctx, layer.offsetY);
    ctx.beginPath();
    ctx.roundRect(c.x, c.y, c.width, c.height, r);
    ctx.fill();
  }
  ctx.restore();
}

/** Rows of the video used: the taskbar strip at the bottom is cut when hidden. */
export function videoSourceRows(videoHeight: number, config: LookConfig): number {
  if (!config.hideTaskbar) return videoHeight;
  return Math.max(1, Math.round(videoHeight - (taskbarHeightPx(config) * videoHeight) / CANVAS_HEIGHT));
}

function drawPlaceholder(ctx: CanvasRenderingContext2D, c: Rect): void {
  const rect = (x: number, y: number, w: number, h: number, color: string) => {
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.fillStyle = color;
    ctx.fill();
  };
  const dot = (x: number, color: string) => {
    ctx.beginPath();
    ctx.arc(x, c.y + 36, 6, 0, Math.PI * 2);
    ctx.fillStyle = color;
    ctx.fill();
  };
  rect(c.x, c.y, c.width, c.height, '#1e293b');
  rect(c.x + 16, c.y + 16, c.width - 32, 40, '#334155');
  dot(c.x + 36, '#ef4444');
  dot(c.x + 54, '#f59e0b');
  dot(c.x + 72, '#10b981');
  const panelWidth = (c.width - 64) / 2;
  for (const x of [c.x + 24, c.x + 32 + panelWidth]) {
    ctx.beginPath();
    ctx.roundRect(x, c.y + 76, panelWidth, 120, 12);
    ctx.fillStyle = '#475569';
    ctx.fill();
  }
  rect(c.x + 24, c.y + 220, 140, 10, '#38bdf8');
  rect(c.x + 172, c.y + 220, 80, 10, '#a855f7');
  rect(c.x + 24, c.y + 240, 220, 10, '#64748b');
}

/** The recording (or the placeholder window) clipped to the card, through the camera. */
export function drawRecording(ctx: CanvasRenderingContext2D, config: LookConfig, camera: Camera, video: VideoFrameSource | null): void {
  const c = contentRect(config);
  ctx.save();
  ctx.beginPath();
  ctx.roundRect(c.x, c.y, c.width, c.height, cardRadius(config));
  ctx.clip();
  ctx.translate(camera.centerX, camera.centerY);
  ctx.scale(camera.zoom, camera.zoom);
  ctx.translate(-camera.centerX, -camera.centerY);
  if (video) {
    if (config.hideTaskbar && video.width > 0 && video.height > 0) {
      const rows = videoSourceRows(video.height, config);
      ctx.drawImage(video.source, 0, 0, video.width, rows, c.x, c.y, c.width, c.height);
    } else {
      ctx.drawImage(video.source, c.x, c.y, c.width, c.height);
    }
  } else {
    drawPlaceholder(ctx, c);
  }
  ctx.restore();
}

// The card with its two shadows, and the recording seen through the camera.
import { LOOKS } from '../project/looks/looks';
import { compositionPx } from './drawingScale';
import { type Camera, contentRect, type LookConfig, type Rect, recordingRect, videoSourceRows } from './geometry';

export { videoSourceRows };

export interface VideoFrameSource {
  source: CanvasImageSource;
  /** The video's own size; 0 when not known yet. */
  width: number;
  height: number;
}

export const CARD_COLOR = LOOKS.card.color;

export function cardRadius(config: LookConfig): number {
  return Math.max(LOOKS.card.minRadius, config.borderRadius ?? LOOKS.defaults.absent.borderRadius);
}

/** The card's shadow blurs for a `shadowBlur` setting, in canvas pixels. */
export function cardShadows(config: LookConfig) {
  const blur = config.shadowBlur ?? LOOKS.defaults.absent.shadowBlur;
  return LOOKS.card.shadows.map((s) => ({
    color: s.color,
    blur: Math.max(s.blurMin, blur * s.blurPerShadowBlur + s.blurAdd),
    offsetY: s.offsetY,
  }));
}

export function drawCard(ctx: CanvasRenderingContext2D, config: LookConfig): void {
  const c = contentRect(config);
  const r = cardRadius(config);
  const k = compositionPx(ctx, 1);
  ctx.save();
  ctx.fillStyle = CARD_COLOR;
  for (const layer of cardShadows(config)) {
    ctx.shadowColor = layer.color;
    ctx.shadowBlur = layer.blur * k;
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = layer.offsetY * k;
    ctx.beginPath();
    ctx.roundRect(c.x, c.y, c.width, c.height, r);
    ctx.fill();
  }
  ctx.restore();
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

/**
 * The recording (or the placeholder window) clipped to the card, through the
 * camera. The recording keeps its proportions: it is fitted into the card and
 * the card's colour shows beside or above and below it.
 */
export function drawRecording(ctx: CanvasRenderingContext2D, config: LookConfig, camera: Camera, video: VideoFrameSource | null): void {
  const c = contentRect(config);
  ctx.save();
  ctx.beginPath();
  ctx.roundRect(c.x, c.y, c.width, c.height, cardRadius(config));
  ctx.clip();
  ctx.translate(camera.centerX, camera.centerY);
  ctx.scale(camera.zoom, camera.zoom);
  ctx.translate(-camera.centerX, -camera.centerY);
  if (video && video.width > 0 && video.height > 0) {
    const rows = videoSourceRows(video.height, config);
    const r = recordingRect(config, video.width, video.height);
    ctx.drawImage(video.source, 0, 0, video.width, rows, r.x, r.y, r.width, r.height);
  } else if (video) {
    ctx.drawImage(video.source, c.x, c.y, c.width, c.height);
  } else {
    drawPlaceholder(ctx, c);
  }
  ctx.restore();
}

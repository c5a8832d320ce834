// The webcam overlay: shadow, picture (or its placeholder), gloss and ring.
import type { LookConfig } from './geometry';
import type { WebcamPlacement } from './webcamOverlay';
import { compositionPx } from './drawingScale';

/** A webcam player as the drawing reads it. */
export interface WebcamFrameSource {
  source: CanvasImageSource;
  readyState: number;
  currentTime: number;
}

function shapePath(ctx: CanvasRenderingContext2D, shape: string, x: number, y: number, g: number): void {
  ctx.beginPath();
  if (shape === 'circle') ctx.arc(x + g / 2, y + g / 2, g / 2, 0, Math.PI * 2);
  else ctx.roundRect(x, y, g, g, shape === 'squircle' ? Math.max(4, 0.35 * g) : 16);
}

function drawPlaceholder(ctx: CanvasRenderingContext2D, shape: string, x: number, y: number, g: number): void {
  const gradient = ctx.createLinearGradient(x, y, x + g, y + g);
  gradient.addColorStop(0, '#0284c7');
  gradient.addColorStop(1, '#6366f1');
  shapePath(ctx, shape, x, y, g);
  ctx.fillStyle = gradient;
  ctx.fill();
  ctx.fillStyle = '#ffffff';
  ctx.font = '600 12px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'alphabetic';
  ctx.fillText('WEBCAM', x + g / 2, y + g / 2 + 4);
}

export function drawWebcam(
  ctx: CanvasRenderingContext2D,
  place: WebcamPlacement,
  webcam: WebcamFrameSource | null,
  config: LookConfig,
): void {
  const shape = config.webcamShape ? config.webcamShape : 'squircle';
  const floating = config.webcamFloat3d === true;
  const { x, y, side: g } = place;
  ctx.save();
  ctx.globalAlpha = Math.min(1, Math.max(0, place.opacity));

  ctx.save();
  if (floating) {
    ctx.filter = `blur(${compositionPx(ctx, 0.1 * g).toFixed(2)}px)`;
    shapePath(ctx, shape, x, place.shadowY, g);
    ctx.fillStyle = 'rgba(0,0,0,0.72)';
  } else {
    shapePath(ctx, shape, x, y, g);
    ctx.fillStyle = '#0a0a0f';
    ctx.shadowColor = 'rgba(0,0,0,0.5)';
    ctx.shadowBlur = compositionPx(ctx, 16);
    ctx.shadowOffsetY = compositionPx(ctx, 8);
  }
  ctx.fill();
  ctx.restore();

  ctx.save();
  shapePath(ctx, shape, x, y, g);
  ctx.clip();
  let drawn = false;
  if (webcam && (webcam.readyState >= 1 || webcam.currentTime > 0)) {
    try {
      ctx.drawImage(webcam.source, x, y, g, g);
      drawn = true;
    } catch {
      drawn = false;
    }
  }
  if (!drawn) drawPlaceholder(ctx, shape, x, y, g);
  if (floating) {
    const gloss = ctx.createLinearGradient(0, y, 0, y + g / 2);
    gloss.addColorStop(0, 'rgba(255,255,255,0.28)');
    gloss.addColorStop(1, 'rgba(255,255,255,0)');
    ctx.fillStyle = gloss;
    ctx.fillRect(x, y, g, g / 2);
  }
  ctx.restore();

  if (config.webcamBorderEnabled !== false) {
    shapePath(ctx, shape, x, y, g);
    ctx.lineWidth = Math.max(1, config.webcamBorderWidth ?? 4);
    ctx.strokeStyle = config.webcamBorderColor ? config.webcamBorderColor : '#ffffff';
    ctx.stroke();
  }
  ctx.restore();
}

// The webcam overlay: shadow, picture (or its placeholder), gloss and ring.
import { LOOKS } from '../project/looks/looks';
import { compositionPx } from './drawingScale';
import type { LookConfig } from './geometry';
import type { WebcamPlacement } from './webcamOverlay';

/** A webcam player as the drawing reads it. */
export interface WebcamFrameSource {
  source: CanvasImageSource;
  readyState: number;
  currentTime: number;
  /** The picture's own size; 0 when not known yet (it is then stretched over the tile). */
  width?: number;
  height?: number;
}

const WEBCAM = LOOKS.webcam;

export function webcamShape(config: LookConfig): string {
  return config.webcamShape ? config.webcamShape : LOOKS.defaults.look.webcamShape;
}

/** Corner radius of the tile's round square; the circle is the inscribed circle. */
export function webcamCornerRadius(shape: string, side: number): number {
  return shape === 'squircle' ? Math.max(WEBCAM.minRadius, WEBCAM.squircleRadius * side) : WEBCAM.roundedRadiusPx;
}

function shapePath(ctx: CanvasRenderingContext2D, shape: string, x: number, y: number, g: number): void {
  ctx.beginPath();
  if (shape === 'circle') ctx.arc(x + g / 2, y + g / 2, g / 2, 0, Math.PI * 2);
  else ctx.roundRect(x, y, g, g, webcamCornerRadius(shape, g));
}

function drawPlaceholder(ctx: CanvasRenderingContext2D, shape: string, x: number, y: number, g: number): void {
  const look = WEBCAM.placeholder;
  const gradient = ctx.createLinearGradient(x, y, x + g, y + g);
  gradient.addColorStop(0, look.from);
  gradient.addColorStop(1, look.to);
  shapePath(ctx, shape, x, y, g);
  ctx.fillStyle = gradient;
  ctx.fill();
  ctx.fillStyle = look.textColor;
  ctx.font = look.font;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'alphabetic';
  ctx.fillText(look.text, x + g / 2, y + g / 2 + 4);
}

/** The part of a picture that covers a square tile: its centre, its proportions kept. */
export function coverSquare(width: number, height: number): { sx: number; sy: number; side: number } {
  const side = Math.min(width, height);
  return { sx: (width - side) / 2, sy: (height - side) / 2, side };
}

/** The tile's shadow, drawn alone: the resting shadow is part of the preview's still layer. */
export function drawWebcamShadow(ctx: CanvasRenderingContext2D, place: WebcamPlacement, config: LookConfig): void {
  const shape = webcamShape(config);
  const { x, y, side: g } = place;
  const k = compositionPx(ctx, 1);
  ctx.save();
  ctx.globalAlpha = Math.min(1, Math.max(0, place.opacity));
  if (config.webcamFloat3d === true) {
    ctx.filter = `blur(${(WEBCAM.float.blurPerSide * g * k).toFixed(2)}px)`;
    shapePath(ctx, shape, x, place.shadowY, g);
    ctx.fillStyle = WEBCAM.float.shadowColor;
  } else {
    shapePath(ctx, shape, x, y, g);
    ctx.fillStyle = WEBCAM.fill;
    ctx.shadowColor = WEBCAM.shadow.color;
    ctx.shadowBlur = WEBCAM.shadow.blur * k;
    ctx.shadowOffsetY = (WEBCAM.shadow.offsetY ?? 0) * k;
  }
  ctx.fill();
  ctx.restore();
}

/** The tile without its shadow: picture (or placeholder), gloss and ring. */
export function drawWebcamTile(
  ctx: CanvasRenderingContext2D,
  place: WebcamPlacement,
  webcam: WebcamFrameSource | null,
  config: LookConfig,
): void {
  const shape = webcamShape(config);
  const floating = config.webcamFloat3d === true;
  const { x, y, side: g } = place;
  ctx.save();
  ctx.globalAlpha = Math.min(1, Math.max(0, place.opacity));

  ctx.save();
  shapePath(ctx, shape, x, y, g);
  ctx.clip();
  let drawn = false;
  if (webcam && (webcam.readyState >= 1 || webcam.currentTime > 0)) {
    try {
      if (webcam.width && webcam.height) {
        const crop = coverSquare(webcam.width, webcam.height);
        ctx.drawImage(webcam.source, crop.sx, crop.sy, crop.side, crop.side, x, y, g, g);
      } else {
        ctx.drawImage(webcam.source, x, y, g, g);
      }
      drawn = true;
    } catch {
      drawn = false;
    }
  }
  if (!drawn) drawPlaceholder(ctx, shape, x, y, g);
  if (floating) {
    const gloss = ctx.createLinearGradient(0, y, 0, y + g / 2);
    gloss.addColorStop(0, WEBCAM.float.gloss);
    gloss.addColorStop(1, 'rgba(255,255,255,0)');
    ctx.fillStyle = gloss;
    ctx.fillRect(x, y, g, g / 2);
  }
  ctx.restore();

  if (config.webcamBorderEnabled !== false) {
    shapePath(ctx, shape, x, y, g);
    ctx.lineWidth = Math.max(1, config.webcamBorderWidth ?? LOOKS.defaults.look.webcamBorderWidth);
    ctx.strokeStyle = config.webcamBorderColor ? config.webcamBorderColor : LOOKS.defaults.look.webcamBorderColor;
    ctx.stroke();
  }
  ctx.restore();
}

export function drawWebcam(
  ctx: CanvasRenderingContext2D,
  place: WebcamPlacement,
  webcam: WebcamFrameSource | null,
  config: LookConfig,
): void {
  drawWebcamShadow(ctx, place, config);
  drawWebcamTile(ctx, place, webcam, config);
}

// The parts of a frame that stay the same from frame to frame, painted once per
// look into bitmaps of the target's pixel size and copied into every frame:
// the background with the card and its blurred shadows (the bottom of the
// frame), and the resting webcam tile's shadow (drawn over the recording, so a
// bitmap of its own). Full-canvas gradients and large blurs cost far more
// than a copy.
import { LOOKS } from '../project/looks/looks';
import { backgroundLayers } from './backgrounds';
import { drawBackground } from './drawBackground';
import { drawCard } from './drawCard';
import { compositionPx, setDrawingScale } from './drawingScale';
import { drawWebcamShadow, webcamShape } from './drawWebcam';
import type { LookConfig } from './geometry';
import { loadCachedImage } from './imageCache';
import type { WebcamPlacement } from './webcamOverlay';

type Surface = HTMLCanvasElement | OffscreenCanvas;

function makeSurface(width: number, height: number): Surface {
  if (typeof document !== 'undefined') {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  return new OffscreenCanvas(width, height);
}

/** Whether every wallpaper the background names has loaded (the bitmap is made again when one arrives). */
function backgroundReady(config: LookConfig): boolean {
  return backgroundLayers(config).every((layer) => {
    if (layer.kind !== 'wallpaper') return true;
    const image = loadCachedImage(layer.url);
    return image.complete && image.naturalWidth > 0;
  });
}

function transformKey(ctx: CanvasRenderingContext2D): number[] {
  const m = ctx.getTransform();
  return [ctx.canvas.width, ctx.canvas.height, m.a, m.b, m.c, m.d, m.e, m.f];
}

/** What the bottom layer depends on; equal keys give the same bitmap. */
export function stillLayerKey(ctx: CanvasRenderingContext2D, config: LookConfig): string {
  return JSON.stringify([
    transformKey(ctx),
    config.bgType,
    config.solidColor,
    config.customGradientColors,
    config.padding,
    config.borderRadius,
    config.shadowBlur,
    config.aspectRatio,
    config.recordingAspect,
    backgroundReady(config),
  ]);
}

/** The resting webcam's shadow in device pixels: where it lies and what it depends on. */
function webcamShadowArea(ctx: CanvasRenderingContext2D, place: WebcamPlacement, config: LookConfig) {
  const look = LOOKS.webcam;
  const floating = config.webcamFloat3d === true;
  const g = place.side;
  const top = floating ? place.shadowY : place.y;
  const reach = floating ? 3 * look.float.blurPerSide * g : 1.5 * look.shadow.blur + Math.abs(look.shadow.offsetY ?? 0);
  const m = ctx.getTransform();
  const k = compositionPx(ctx, 1);
  const x0 = Math.floor(m.a * (place.x - reach) + m.e) - 2;
  const y0 = Math.floor(m.d * (top - reach) + m.f) - 2;
  const x1 = Math.ceil(m.a * (place.x + g + reach) + m.e) + 2;
  const y1 = Math.ceil(m.d * (top + g + reach) + m.f) + 2 + Math.ceil(k);
  return { x0, y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
}

export class StillLayers {
  private base: Surface | null = null;
  private baseKey = '';
  private shadow: Surface | null = null;
  private shadowKey = '';
  private shadowAt = { x: 0, y: 0 };

  /** Copies the background and the card into `ctx` (whose transform maps the 1920 x 1080 canvas), painting them first when the look changed. */
  drawBase(ctx: CanvasRenderingContext2D, config: LookConfig): void {
    const key = stillLayerKey(ctx, config);
    const { width, height } = ctx.canvas;
    if (key !== this.baseKey || !this.base) {
      if (!this.base || this.base.width !== width || this.base.height !== height) this.base = makeSurface(width, height);
      const paint = this.base.getContext('2d') as CanvasRenderingContext2D;
      paint.setTransform(1, 0, 0, 1, 0, 0);
      paint.clearRect(0, 0, width, height);
      paint.setTransform(ctx.getTransform());
      setDrawingScale(paint, compositionPx(ctx, 1));
      drawBackground(paint, config);
      drawCard(paint, config);
      this.baseKey = key;
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.base, 0, 0);
    ctx.restore();
  }

  /** Copies the resting webcam tile's shadow into `ctx`, painting it first when the tile or the look changed. */
  drawWebcamShadow(ctx: CanvasRenderingContext2D, place: WebcamPlacement, config: LookConfig): void {
    const area = webcamShadowArea(ctx, place, config);
    // The floating look bobs its tile, not its shadow.
    const top = config.webcamFloat3d === true ? place.shadowY : place.y;
    const key = JSON.stringify([transformKey(ctx), place.x, top, place.side, webcamShape(config), config.webcamFloat3d === true, area]);
    if (key !== this.shadowKey || !this.shadow) {
      if (!this.shadow || this.shadow.width !== area.width || this.shadow.height !== area.height) {
        this.shadow = makeSurface(area.width, area.height);
      }
      const paint = this.shadow.getContext('2d') as CanvasRenderingContext2D;
      paint.setTransform(1, 0, 0, 1, 0, 0);
      paint.clearRect(0, 0, area.width, area.height);
      const m = ctx.getTransform();
      paint.setTransform(m.a, m.b, m.c, m.d, m.e - area.x0, m.f - area.y0);
      setDrawingScale(paint, compositionPx(ctx, 1));
      drawWebcamShadow(paint, { ...place, opacity: 1 }, config);
      this.shadowKey = key;
      this.shadowAt = { x: area.x0, y: area.y0 };
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.shadow, this.shadowAt.x, this.shadowAt.y);
    ctx.restore();
  }
}

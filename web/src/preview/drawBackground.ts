// Paints a background recipe over the whole canvas.
import { type BackgroundInput, type BackgroundLayer, backgroundLayers, coverRect, WALLPAPER_LOADING_COLOR } from './backgrounds';
import { CANVAS_HEIGHT as H, CANVAS_WIDTH as W } from './geometry';
import { loadCachedImage } from './imageCache';

function addStops(gradient: CanvasGradient, stops: readonly (readonly [number, string])[]): void {
  for (const [offset, color] of stops) {
    try {
      gradient.addColorStop(offset, color);
    } catch {
      // A colour text the canvas cannot read leaves that stop out.
    }
  }
}

function paintLayer(ctx: CanvasRenderingContext2D, layer: BackgroundLayer): void {
  switch (layer.kind) {
    case 'fill':
      ctx.fillStyle = layer.color;
      break;
    case 'linear': {
      const g = ctx.createLinearGradient(layer.x0 * W, layer.y0 * H, layer.x1 * W, layer.y1 * H);
      addStops(g, layer.stops);
      ctx.fillStyle = g;
      break;
    }
    case 'radial': {
      const g = ctx.createRadialGradient(layer.x0 * W, layer.y0 * H, layer.r0_px, layer.x1 * W, layer.y1 * H, layer.r1 * W);
      addStops(g, layer.stops);
      ctx.fillStyle = g;
      break;
    }
    case 'wallpaper': {
      const image = loadCachedImage(layer.url);
      if (image.complete && image.naturalWidth > 0) {
        const r = coverRect(image.naturalWidth, image.naturalHeight, W, H);
        ctx.drawImage(image, r.x, r.y, r.width, r.height);
        return;
      }
      ctx.fillStyle = WALLPAPER_LOADING_COLOR;
      break;
    }
  }
  ctx.fillRect(0, 0, W, H);
}

export function drawBackground(ctx: CanvasRenderingContext2D, input: BackgroundInput): void {
  ctx.save();
  for (const layer of backgroundLayers(input)) paintLayer(ctx, layer);
  ctx.restore();
}

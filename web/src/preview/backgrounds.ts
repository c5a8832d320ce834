// Every background look of the preview as a list of layers over the whole
// 1920 x 1080 canvas (later layers over earlier ones), read from the shared
// looks file. Positions are fractions of the canvas width and height, radii
// fractions of the width unless named `_px`.
import { type ColorStop, LOOKS, type LookLayer } from '../project/looks/looks';
import { wallpaperImages } from './wallpapers';

export type { ColorStop };

export type BackgroundLayer =
  | { kind: 'fill'; color: string }
  | { kind: 'linear'; x0: number; y0: number; x1: number; y1: number; stops: readonly ColorStop[] }
  | {
      kind: 'radial';
      x0: number;
      y0: number;
      r0_px: number;
      x1: number;
      y1: number;
      r1: number;
      stops: readonly ColorStop[];
    }
  | { kind: 'wallpaper'; url: string };

export interface BackgroundInput {
  bgType?: string;
  solidColor?: string;
  customGradientColors?: readonly string[] | null;
}

/** Shown until a wallpaper has loaded, and for one that never does. */
export const WALLPAPER_LOADING_COLOR = LOOKS.backgrounds.loadingColor;
const DEFAULT_SOLID = LOOKS.defaults.look.solidColor;

const fill = (color: string): BackgroundLayer => ({ kind: 'fill', color });
const diagonal = (stops: readonly ColorStop[]): BackgroundLayer => ({ kind: 'linear', x0: 0, y0: 0, x1: 1, y1: 1, stops });

/** A layer of the data file in the drawing's form. */
export function layerOf(layer: LookLayer): BackgroundLayer {
  const inner = LOOKS.backgrounds.blobInnerPx;
  switch (layer.kind) {
    case 'fill':
      return fill(layer.color);
    case 'diagonal':
      return diagonal(layer.stops);
    case 'linear':
      return { kind: 'linear', x0: layer.x0, y0: layer.y0, x1: layer.x1, y1: layer.y1, stops: layer.stops };
    case 'radial':
      return { kind: 'radial', x0: layer.x0, y0: layer.y0, r0_px: layer.r0Px, x1: layer.x1, y1: layer.y1, r1: layer.r1, stops: layer.stops };
    case 'blob':
    case 'glow': {
      const stops: readonly ColorStop[] = layer.kind === 'blob' ? [[0, layer.color], [1, 'transparent']] : layer.stops;
      return { kind: 'radial', x0: layer.x, y0: layer.y, r0_px: layer.r0Px ?? inner, x1: layer.x, y1: layer.y, r1: layer.r, stops };
    }
  }
}

const PRESETS: Readonly<Record<string, readonly BackgroundLayer[]>> = Object.fromEntries(
  Object.entries(LOOKS.backgrounds.presets).map(([id, layers]) => [id, layers.map(layerOf)]),
);

/** Also the look of "gradient", of unknown ids and of "custom" without colours. */
export const FALLBACK_BACKGROUND: readonly BackgroundLayer[] = LOOKS.backgrounds.fallback.map(layerOf);

/** The drawn presets, in the order the looks file lists them. */
export const PRESET_BACKGROUND_IDS: readonly string[] = Object.keys(PRESETS);

/** The layers of a background; ids are compared exactly, wallpapers first. */
export function backgroundLayers(input: BackgroundInput): readonly BackgroundLayer[] {
  const id = input.bgType ?? '';
  if (Object.prototype.hasOwnProperty.call(wallpaperImages, id)) return [{ kind: 'wallpaper', url: wallpaperImages[id] }];
  if (id === 'solid') return [fill(input.solidColor ? input.solidColor : DEFAULT_SOLID)];
  if (id === 'custom' && input.customGradientColors && input.customGradientColors.length >= 2) {
    return [diagonal([[0, input.customGradientColors[0]], [1, input.customGradientColors[1]]])];
  }
  if (Object.prototype.hasOwnProperty.call(PRESETS, id)) return PRESETS[id];
  return FALLBACK_BACKGROUND;
}

/** The rectangle that covers the canvas with an image, centred, overflow cut on two sides. */
export function coverRect(imageWidth: number, imageHeight: number, width: number, height: number) {
  const scale = Math.max(width / imageWidth, height / imageHeight);
  const w = imageWidth * scale;
  const h = imageHeight * scale;
  return { x: (width - w) / 2, y: (height - h) / 2, width: w, height: h };
}

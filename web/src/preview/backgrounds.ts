// Every background look of the preview as a recipe of layers over the whole
// 1920 x 1080 canvas (later layers over earlier ones). Positions are fractions of
// the canvas width and height, radii fractions of the width unless named `_px`.
import { wallpaperImages } from './wallpapers';

export type ColorStop = readonly [offset: number, color: string];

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
export const WALLPAPER_LOADING_COLOR = '#09090b';
const DEFAULT_SOLID = '#0f172a';

const fill = (color: string): BackgroundLayer => ({ kind: 'fill', color });

/** Stops spread as listed: explicit offsets, first at 0 and last at 1 unless given. */
function diagonal(...stops: (string | ColorStop)[]): BackgroundLayer {
  const list = stops.map((s, i): ColorStop => (typeof s === 'string' ? [i === 0 ? 0 : 1, s] : s));
  return { kind: 'linear', x0: 0, y0: 0, x1: 1, y1: 1, stops: list };
}

function glow(x: number, y: number, r: number, stops: readonly ColorStop[], innerPx = 20): BackgroundLayer {
  return { kind: 'radial', x0: x, y0: y, r0_px: innerPx, x1: x, y1: y, r1: r, stops };
}

function blob(x: number, y: number, r: number, color: string, innerPx = 20): BackgroundLayer {
  return glow(x, y, r, [[0, color], [1, 'transparent']], innerPx);
}

const PRESETS: Readonly<Record<string, readonly BackgroundLayer[]>> = {
  mesh: [
    { kind: 'radial', x0: 0.25, y0: 0.25, r0_px: 30, x1: 0.5, y1: 0.5, r1: 0.85,
      stops: [[0, '#f43f5e'], [0.4, '#a855f7'], [0.8, '#38bdf8'], [1, '#09090b']] },
    { kind: 'radial', x0: 0.75, y0: 0.75, r0_px: 20, x1: 0.6, y1: 0.6, r1: 0.65,
      stops: [[0, 'rgba(56, 189, 248, 0.5)'], [1, 'transparent']] },
  ],
  sunset: [diagonal('#ff7e5f', [0.5, '#feb47b'], '#764ba2')],
  ocean: [diagonal('#00c6ff', [0.5, '#0072ff'], '#0f172a')],
  emerald: [
    fill('#021612'),
    blob(0.2, 0.25, 0.6, 'rgba(52, 211, 153, 0.85)'),
    blob(0.8, 0.2, 0.6, 'rgba(56, 189, 248, 0.8)'),
    blob(0.7, 0.8, 0.65, 'rgba(5, 150, 105, 0.85)'),
  ],
  aurora: [
    fill('#050814'),
    blob(0.15, 0.25, 0.6, 'rgba(6, 182, 212, 0.85)'),
    blob(0.85, 0.2, 0.6, 'rgba(236, 72, 153, 0.85)'),
    blob(0.5, 0.8, 0.65, 'rgba(139, 92, 246, 0.85)'),
    blob(0.85, 0.85, 0.55, 'rgba(16, 185, 129, 0.75)'),
  ],
  sequoia: [diagonal('#ff5e3a', [0.4, '#ff2a6d'], [0.75, '#9b1fe9'], '#1b003a')],
  midnight: [diagonal('#1f2937', [0.5, '#111827'], '#030712')],
  cosmic: [
    fill('#09090f'),
    blob(0.15, 0.2, 0.6, 'rgba(244, 114, 182, 0.9)'),
    blob(0.85, 0.2, 0.6, 'rgba(96, 165, 250, 0.85)'),
    blob(0.8, 0.8, 0.65, 'rgba(192, 132, 252, 0.85)'),
    blob(0.2, 0.8, 0.6, 'rgba(251, 207, 232, 0.75)'),
  ],
  cyberpunk: [
    fill('#090217'),
    blob(0.2, 0.2, 0.6, 'rgba(0, 242, 254, 0.9)'),
    blob(0.8, 0.2, 0.6, 'rgba(255, 0, 122, 0.85)'),
    blob(0.75, 0.8, 0.65, 'rgba(121, 40, 202, 0.9)'),
    blob(0.2, 0.8, 0.6, 'rgba(79, 172, 254, 0.75)'),
  ],
  studio_gray: [diagonal('#3f3f46', [0.6, '#18181b'], '#09090b')],
  sonoma: [diagonal('#38bdf8', [0.5, '#fbbf24'], '#f43f5e')],
  ventura: [diagonal('#f97316', [0.5, '#e11d48'], '#4c0519')],
  big_sur: [diagonal('#06b6d4', [0.35, '#3b82f6'], [0.7, '#9333ea'], '#f43f5e')],
  carbon: [glow(0.5, 0.5, 0.8, [[0, '#27272a'], [0.5, '#18181b'], [1, '#09090b']], 30)],
  obsidian: [diagonal('#18181b', [0.5, '#0c0a09'], '#000000')],
  deep_space: [
    { kind: 'radial', x0: 0.3, y0: 0.3, r0_px: 40, x1: 0.5, y1: 0.5, r1: 0.9,
      stops: [[0, '#1e1b4b'], [0.5, '#0f172a'], [1, '#020617']] },
  ],
  peach: [diagonal('#fed7aa', [0.5, '#fb923c'], '#c2410c')],
  lilac: [diagonal('#fbcfe8', [0.5, '#c084fc'], '#6366f1')],
  golden_hour: [diagonal('#f59e0b', [0.5, '#ef4444'], '#7c3aed')],
  neon_matrix: [diagonal('#064e3b', [0.4, '#059669'], [0.8, '#10b981'], '#34d399')],
  silver_silk: [
    diagonal('#f8fafc', [0.22, '#cbd5e1'], [0.45, '#64748b'], [0.68, '#94a3b8'], [0.85, '#f1f5f9'], '#475569'),
    blob(0.4, 0.35, 0.7, 'rgba(255, 255, 255, 0.45)', 10),
  ],
  midnight_silk: [
    diagonal('#334155', [0.25, '#0f172a'], [0.5, '#1e293b'], [0.75, '#020617'], '#1e1b4b'),
    blob(0.6, 0.4, 0.75, 'rgba(148, 163, 184, 0.2)'),
  ],
  azure_waves: [
    fill('#0369a1'),
    blob(0.35, 0.25, 0.6, 'rgba(56, 189, 248, 0.95)'),
    blob(0.75, 0.7, 0.65, 'rgba(2, 132, 199, 0.9)'),
    { kind: 'linear', x0: 0, y0: 0.4, x1: 1, y1: 1, stops: [[0, 'transparent'], [1, 'rgba(30, 27, 75, 0.85)']] },
  ],
  golden_petals: [
    fill('#451a03'),
    glow(0.6, 0.4, 0.75, [[0, '#fde047'], [0.35, '#f59e0b'], [0.65, '#d97706'], [1, 'transparent']]),
    blob(0.25, 0.75, 0.6, 'rgba(251, 146, 60, 0.75)'),
  ],
  coral_flame: [
    fill('#4c0519'),
    glow(0.45, 0.35, 0.7, [[0, '#fb7185'], [0.4, '#e11d48'], [0.7, '#9f1239'], [1, 'transparent']]),
    blob(0.8, 0.75, 0.6, 'rgba(244, 63, 94, 0.7)'),
  ],
  opal_pearl: [
    fill('#f8fafc'),
    blob(0.2, 0.25, 0.6, 'rgba(251, 207, 232, 0.85)'),
    blob(0.8, 0.2, 0.6, 'rgba(186, 230, 253, 0.85)'),
    blob(0.75, 0.8, 0.65, 'rgba(221, 214, 254, 0.85)'),
    blob(0.2, 0.8, 0.6, 'rgba(254, 215, 170, 0.75)'),
  ],
  twilight_waves: [
    fill('#0f172a'),
    glow(0.35, 0.3, 0.7, [[0, '#818cf8'], [0.5, '#4338ca'], [1, 'transparent']]),
    blob(0.8, 0.75, 0.65, 'rgba(99, 102, 241, 0.85)'),
  ],
  sunset_ribbons: [
    fill('#7c2d12'),
    glow(0.8, 0.25, 0.65, [[0, '#38bdf8'], [0.4, '#0284c7'], [1, 'transparent']]),
    glow(0.25, 0.75, 0.7, [[0, '#fb7185'], [0.5, '#e11d48'], [1, 'transparent']]),
  ],
  neon_crimson: [
    fill('#020617'),
    glow(0.3, 0.6, 0.65, [[0, '#e11d48'], [0.6, '#881337'], [1, 'transparent']]),
    glow(0.75, 0.3, 0.6, [[0, '#06b6d4'], [0.5, '#0284c7'], [1, 'transparent']]),
  ],
  pastel_meadow: [
    fill('#f8fafc'),
    glow(0.25, 0.3, 0.65, [[0, 'rgba(251, 207, 232, 0.95)'], [0.5, 'rgba(244, 114, 182, 0.7)'], [1, 'transparent']]),
    glow(0.75, 0.7, 0.65, [[0, 'rgba(134, 239, 172, 0.9)'], [0.5, 'rgba(52, 211, 153, 0.6)'], [1, 'transparent']]),
  ],
  emerald_silk: [
    fill('#022c22'),
    diagonal('#065f46', [0.3, '#047857'], [0.6, '#064e3b'], '#022c22'),
    blob(0.4, 0.35, 0.65, 'rgba(52, 211, 153, 0.75)'),
  ],
  prism_aurora: [
    fill('#09090b'),
    blob(0.2, 0.25, 0.55, 'rgba(236, 72, 153, 0.95)'),
    blob(0.8, 0.3, 0.55, 'rgba(250, 204, 21, 0.95)'),
    blob(0.5, 0.8, 0.6, 'rgba(6, 182, 212, 0.9)'),
  ],
};

/** Also the look of "gradient", of unknown ids and of "custom" without colours. */
export const FALLBACK_BACKGROUND: readonly BackgroundLayer[] = [
  fill('#120422'),
  blob(0.25, 0.2, 0.6, 'rgba(255, 126, 95, 0.9)'),
  blob(0.8, 0.2, 0.6, 'rgba(254, 180, 123, 0.85)'),
  blob(0.75, 0.8, 0.65, 'rgba(255, 42, 109, 0.9)'),
  blob(0.2, 0.8, 0.6, 'rgba(99, 102, 241, 0.85)'),
];

/** The drawn presets, in the order the inspector may list them. */
export const PRESET_BACKGROUND_IDS: readonly string[] = Object.keys(PRESETS);

/** The layers of a background; ids are compared exactly, wallpapers first. */
export function backgroundLayers(input: BackgroundInput): readonly BackgroundLayer[] {
  const id = input.bgType ?? '';
  if (Object.prototype.hasOwnProperty.call(wallpaperImages, id)) return [{ kind: 'wallpaper', url: wallpaperImages[id] }];
  if (id === 'solid') return [fill(input.solidColor ? input.solidColor : DEFAULT_SOLID)];
  if (id === 'custom' && input.customGradientColors && input.customGradientColors.length >= 2) {
    return [diagonal(input.customGradientColors[0], input.customGradientColors[1])];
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

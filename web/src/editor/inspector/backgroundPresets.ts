// The background picker: categories, the presets each lists, and how a swatch shows its
// preset. The preview paints the same ids from its own recipes; the swatches only hint them.
import { wallpaperSwatches } from '../../preview/wallpapers';

export interface BackgroundCategory {
  id: string;
  label: string;
}

export const BACKGROUND_CATEGORIES: readonly BackgroundCategory[] = [
  { id: 'apple', label: 'Modern' },
  { id: 'mesh', label: 'Mesh' },
  { id: 'graceful', label: 'Graceful' },
  { id: 'dark', label: 'Dark' },
  { id: 'custom', label: 'Vibrant' },
];

/** A swatch's look: a CSS background, a wallpaper image, or one of the user's colours. */
export type SwatchLook =
  | { kind: 'css'; background: string }
  | { kind: 'wallpaper' }
  | { kind: 'solid' }
  | { kind: 'custom' };

export interface BackgroundPreset {
  id: string;
  name: string;
  look: SwatchLook;
}

const linear = (...stops: string[]): SwatchLook => ({
  kind: 'css',
  background: `linear-gradient(135deg, ${stops.join(', ')})`,
});

/** Soft radial blobs ("x% y% colour to-percent") over a last layer. */
const blobs = (spots: [string, string, string][], last: string): SwatchLook => ({
  kind: 'css',
  background: [...spots.map(([at, color, to]) => `radial-gradient(at ${at}, ${color} 0px, transparent ${to})`), last].join(
    ', ',
  ),
});

const wallpaper = (id: string, name: string): BackgroundPreset => ({ id, name, look: { kind: 'wallpaper' } });

export const BACKGROUND_PRESETS: Readonly<Record<string, readonly BackgroundPreset[]>> = {
  apple: [
    { id: 'sequoia', name: 'Sequoia Sunset', look: linear('#ff5e3a 0%', '#ff2a6d 40%', '#9b1fe9 75%', '#1b003a 100%') },
    { id: 'sonoma', name: 'Sonoma Horizon', look: linear('#38bdf8 0%', '#fbbf24 50%', '#f43f5e 100%') },
    { id: 'sunset', name: 'Monterey Sunset', look: linear('#ff7e5f 0%', '#feb47b 50%', '#764ba2 100%') },
    { id: 'ventura', name: 'Ventura Flow', look: linear('#f97316 0%', '#e11d48 50%', '#4c0519 100%') },
    { id: 'big_sur', name: 'Big Sur Spectrum', look: linear('#06b6d4 0%', '#3b82f6 35%', '#9333ea 70%', '#f43f5e 100%') },
    { id: 'ocean', name: 'Pacific Sapphire', look: linear('#00c6ff 0%', '#0072ff 50%', '#0f172a 100%') },
  ],
  mesh: [
    {
      id: 'mesh',
      name: 'Signature Mesh',
      look: blobs(
        [
          ['15% 15%', '#f43f5e', '55%'],
          ['85% 85%', '#38bdf8', '55%'],
        ],
        'radial-gradient(at 50% 50%, #a855f7, #09090b 100%)',
      ),
    },
    {
      id: 'cosmic',
      name: 'Cotton Candy',
      look: blobs(
        [
          ['15% 20%', '#f472b6', '50%'],
          ['85% 20%', '#60a5fa', '50%'],
          ['80% 80%', '#c084fc', '55%'],
          ['20% 80%', '#fbcfe8', '50%'],
        ],
        'radial-gradient(at 50% 50%, #312e81, #09090f 100%)',
      ),
    },
    {
      id: 'aurora',
      name: 'Northern Aurora',
      look: blobs(
        [
          ['15% 25%', '#06b6d4', '50%'],
          ['85% 20%', '#ec4899', '50%'],
          ['50% 80%', '#8b5cf6', '55%'],
          ['85% 85%', '#10b981', '50%'],
        ],
        '#050814',
      ),
    },
    {
      id: 'cyberpunk',
      name: 'Holographic Silk',
      look: blobs(
        [
          ['20% 20%', '#00f2fe', '50%'],
          ['80% 20%', '#ff007a', '50%'],
          ['75% 80%', '#7928ca', '55%'],
          ['20% 80%', '#4facfe', '50%'],
        ],
        '#090217',
      ),
    },
    {
      id: 'emerald',
      name: 'Emerald Lagoon',
      look: blobs(
        [
          ['20% 25%', '#34d399', '50%'],
          ['80% 20%', '#38bdf8', '50%'],
          ['70% 80%', '#059669', '55%'],
          ['25% 85%', '#064e3b', '50%'],
        ],
        '#021612',
      ),
    },
    {
      id: 'gradient',
      name: 'Sunset Mirage',
      look: blobs(
        [
          ['25% 20%', '#ff7e5f', '50%'],
          ['80% 20%', '#feb47b', '50%'],
          ['75% 80%', '#ff2a6d', '55%'],
          ['20% 80%', '#6366f1', '50%'],
        ],
        '#120422',
      ),
    },
  ],
  graceful: [
    wallpaper('silk_amber', 'Amber Satin'),
    wallpaper('silk_crimson', 'Ruby Obsidian'),
    wallpaper('silk_azure', 'Azure Chiffon'),
    wallpaper('silk_vortex', 'Prism Vortex'),
    wallpaper('silk_dunes', 'Dusk Dunes'),
    wallpaper('silk_violet', 'Violet Orchid'),
    wallpaper('winter_clouds', 'Winter Clouds'),
    wallpaper('winter_azure', 'Winter Azure'),
  ],
  dark: [
    { id: 'midnight', name: 'Dark Titanium', look: linear('#1f2937 0%', '#111827 50%', '#030712 100%') },
    { id: 'studio_gray', name: 'Studio Slate', look: linear('#3f3f46 0%', '#18181b 60%', '#09090b 100%') },
    {
      id: 'carbon',
      name: 'Carbon Fiber',
      look: { kind: 'css', background: 'radial-gradient(circle at 50% 50%, #27272a 0%, #18181b 50%, #09090b 100%)' },
    },
    { id: 'obsidian', name: 'Pure Obsidian', look: linear('#18181b 0%', '#0c0a09 50%', '#000000 100%') },
    {
      id: 'deep_space',
      name: 'Deep Velvet',
      look: { kind: 'css', background: 'radial-gradient(circle at 30% 30%, #1e1b4b 0%, #0f172a 50%, #020617 100%)' },
    },
    { id: 'solid', name: 'Matte Solid', look: { kind: 'solid' } },
  ],
  custom: [
    { id: 'peach', name: 'Peach Dawn', look: linear('#fed7aa 0%', '#fb923c 50%', '#c2410c 100%') },
    { id: 'lilac', name: 'Lavender Mist', look: linear('#fbcfe8 0%', '#c084fc 50%', '#6366f1 100%') },
    { id: 'golden_hour', name: 'Golden Hour', look: linear('#f59e0b 0%', '#ef4444 50%', '#7c3aed 100%') },
    {
      id: 'neon_matrix',
      name: 'Matrix Emerald',
      look: linear('#064e3b 0%', '#059669 40%', '#10b981 80%', '#34d399 100%'),
    },
    { id: 'custom', name: 'Custom Gradient', look: { kind: 'custom' } },
    { id: 'solid', name: 'Custom Solid', look: { kind: 'solid' } },
  ],
};

/** The presets a category lists; an unknown category lists the Modern ones. */
export function presetsForCategory(category: string): readonly BackgroundPreset[] {
  return BACKGROUND_PRESETS[category] ?? BACKGROUND_PRESETS.apple;
}

/**
 * The category whose tab shows the preset `bgType`: the current one when it
 * lists it, else the first that does; an id no category lists keeps the
 * current one.
 */
export function categoryShowing(bgType: string, current: string): string {
  const lists = (category: string) => presetsForCategory(category).some((preset) => preset.id === bgType);
  if (lists(current)) return current;
  return BACKGROUND_CATEGORIES.find((category) => lists(category.id))?.id ?? current;
}

export interface SwatchColors {
  solidColor: string;
  customGradStart: string;
  customGradEnd: string;
}

/** The CSS background of a swatch. */
export function swatchBackground(preset: BackgroundPreset, colors: SwatchColors): string {
  switch (preset.look.kind) {
    case 'css':
      return preset.look.background;
    case 'wallpaper': {
      const image = wallpaperSwatches[preset.id];
      return image ? `center / cover no-repeat url("${image}")` : '#09090b';
    }
    case 'solid':
      return colors.solidColor;
    case 'custom':
      return `linear-gradient(135deg, ${colors.customGradStart}, ${colors.customGradEnd})`;
  }
}

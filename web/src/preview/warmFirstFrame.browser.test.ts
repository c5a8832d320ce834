// A font the page declares, with its faces for every script.
import '@fontsource/jetbrains-mono/500.css';

import { describe, expect, it } from 'vitest';

import { DEFAULT_CANVAS_CONFIG } from '../project/model/types';
import { backgroundLayers } from './backgrounds';
import { imageCache } from './imageCache';
import { warmFirstFrame } from './warmFirstFrame';

const latin = (face: FontFace) => /^U\+0-FF\b/i.test(face.unicodeRange);

function loaded(image: HTMLImageElement): Promise<void> {
  if (image.complete && image.naturalWidth > 0) return Promise.resolve();
  return new Promise((resolve, reject) => {
    image.addEventListener('load', () => resolve(), { once: true });
    image.addEventListener('error', () => reject(new Error(`the wallpaper did not load: ${image.src}`)), { once: true });
  });
}

describe('warmFirstFrame', () => {
  it('loads the look’s wallpaper and every Latin face not yet used, and no face of another script', async () => {
    const [layer] = backgroundLayers(DEFAULT_CANVAS_CONFIG);
    if (layer?.kind !== 'wallpaper') throw new Error('the default look is expected to be a wallpaper');
    const faces = [...document.fonts];
    const monoMedium = faces.find((f) => f.family.includes('JetBrains Mono') && f.weight === '500' && latin(f));
    expect(monoMedium?.status).toBe('unloaded');
    expect(imageCache.has(layer.url)).toBe(false);

    warmFirstFrame(DEFAULT_CANVAS_CONFIG);

    const image = imageCache.get(layer.url);
    expect(image).toBeDefined();
    await loaded(image!);
    expect(image!.naturalWidth).toBeGreaterThan(0);
    await Promise.all(faces.filter(latin).map((f) => f.loaded));
    expect(faces.filter(latin).map((f) => f.status)).not.toContain('unloaded');
    expect(faces.filter((f) => !latin(f)).map((f) => f.status)).not.toContain('loaded');
  });
});

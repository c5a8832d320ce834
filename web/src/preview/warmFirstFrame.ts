// What the editor's first frame after a recording draws, loaded while the take
// runs (the page has nothing else to do then): the look's wallpaper, and the
// Latin faces of the page's fonts the record view has not used yet. Loaded only
// once the editor mounts, each arrival drew the preview's still layer again,
// or laid the whole page out again, on the way to the recording's first picture.
import { backgroundLayers, type BackgroundInput } from './backgrounds';
import { loadCachedImage } from './imageCache';

/** The face of a font that serves Basic Latin (its range starts at U+0). */
const servesLatin = (face: FontFace) => /^U\+0+(-|,|$)/i.test(face.unicodeRange.trim());

export function warmFirstFrame(look: BackgroundInput, fonts: FontFaceSet | undefined = globalThis.document?.fonts): void {
  for (const layer of backgroundLayers(look)) {
    if (layer.kind === 'wallpaper') loadCachedImage(layer.url);
  }
  if (!fonts) return;
  fonts.forEach((face) => {
    if (face.status === 'unloaded' && servesLatin(face)) face.load().catch(() => undefined);
  });
}

// Decoded wallpaper images, one per URL, kept while the window lives.
export const imageCache = new Map<string, HTMLImageElement>();

/** The cached image of a URL; the first call starts its load. */
export function loadCachedImage(url: string): HTMLImageElement {
  let image = imageCache.get(url);
  if (!image) {
    image = new Image();
    image.decoding = 'async';
    image.src = url;
    imageCache.set(url, image);
  }
  return image;
}

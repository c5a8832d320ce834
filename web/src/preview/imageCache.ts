// Decoded wallpaper images, one per URL, kept while the window lives.
export const imageCache = new Map<string, HTMLImageElement>();

const loadListeners = new Set<() => void>();

/** Called whenever a cached image has finished loading (a frame drawn before it showed its stand-in). */
export function onCachedImageLoad(listener: () => void): () => void {
  loadListeners.add(listener);
  return () => loadListeners.delete(listener);
}

/** The cached image of a URL; the first call starts its load. */
export function loadCachedImage(url: string): HTMLImageElement {
  let image = imageCache.get(url);
  if (!image) {
    image = new Image();
    image.decoding = 'async';
    image.addEventListener('load', () => {
      for (const listener of [...loadListeners]) listener();
    });
    image.src = url;
    imageCache.set(url, image);
  }
  return image;
}

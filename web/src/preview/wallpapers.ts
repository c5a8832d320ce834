// The wallpaper images delivered with the front end, by background id. The
// looks file names each id's picture; the eager imports here make the build
// deliver every picture of the folder, named by its hash.
import { LOOKS } from '../project/looks/looks';

const fullPictures = import.meta.glob<string>('../assets/wallpapers/*.jpg', { eager: true, import: 'default' });
const swatchPictures = import.meta.glob<string>('../assets/wallpapers/swatches/*.jpg', { eager: true, import: 'default' });

/** The imported pictures by file name, as the looks file names them. */
const byFileName = (pictures: Record<string, string>): Readonly<Record<string, string>> =>
  Object.fromEntries(Object.entries(pictures).map(([path, url]) => [path.slice(path.lastIndexOf('/') + 1), url]));

/** The pictures of `files` by the background id whose picture each is. */
const byId = (files: Readonly<Record<string, string>>): Readonly<Record<string, string>> =>
  Object.fromEntries(
    Object.entries(LOOKS.backgrounds.wallpapers)
      .filter(([, file]) => files[file] !== undefined)
      .map(([id, file]) => [id, files[file]]),
  );

export const wallpaperImages = byId(byFileName(fullPictures));

/**
 * The same pictures 320 pixels wide, for the inspector's swatches: decoding
 * the eight full pictures for them held the editor's first frame back on a
 * busy processor.
 */
export const wallpaperSwatches = byId(byFileName(swatchPictures));

// Media addresses: documents store plain '/' paths; the editor loads media
// through asset addresses with a "?t=" cache breaker. Web addresses named by a
// document are never loaded.
import { fromAssetUrl, toAssetUrl } from '../../api/assets';

/** Addresses an older build of the program wrote for local files on another host. */
const LEGACY_ASSET_PREFIXES = ['http://asset.localhost/', 'https://asset.localhost/'];

/**
 * The path with '/' separators. A '\' is a separator only in a path written
 * on Windows (one not starting with '/', like "C:\Videos"); in a path of this
 * system it is part of a name ("/home/u/Demo\Take" is one folder).
 */
export function toForwardSlashes(path: string): string {
  return path.startsWith('/') ? path : path.replace(/\\/g, '/');
}

/** The part of a path before its last separator; the path itself without one. */
export function parentFolder(path: string): string {
  const slashed = toForwardSlashes(path);
  const cut = slashed.lastIndexOf('/');
  return cut < 0 ? slashed : slashed.slice(0, cut);
}

/** The last '/'-separated part of a path, trailing '/' not counted. */
export function lastPathPart(path: string): string {
  const parts = toForwardSlashes(path).split('/').filter((part) => part !== '');
  return parts.length > 0 ? parts[parts.length - 1] : '';
}

export function joinPath(folder: string, name: string): string {
  return `${toForwardSlashes(folder).replace(/\/+$/, '')}/${name}`;
}

/** The asset address of a plain path with a cache breaker. */
export function loadableUrl(path: string, nowMs: number): string {
  return `${toAssetUrl(path)}?t=${nowMs}`;
}

function legacyAssetPath(src: string): string | null {
  const prefix = LEGACY_ASSET_PREFIXES.find((p) => src.startsWith(p));
  if (!prefix) return null;
  return fromAssetUrl(`asset://localhost/${src.slice(prefix.length)}`);
}

/**
 * The plain file path a stored or loaded media value names: asset addresses
 * (ours and legacy ones) are decoded, plain paths get '/' separators. Web
 * addresses and anything that is not a text give the empty string.
 */
export function mediaPath(src: unknown): string {
  if (typeof src !== 'string' || src === '') return '';
  const asset = fromAssetUrl(src) ?? legacyAssetPath(src);
  if (asset !== null) return asset;
  if (/^[a-z][a-z0-9+.-]*:\/\//i.test(src)) return '';
  return toForwardSlashes(src);
}

/** The address the editor loads for a stored media value; empty when there is nothing it may load. */
export function mediaUrlForLoading(src: unknown, nowMs: number): string {
  const path = mediaPath(src);
  return path === '' ? '' : loadableUrl(path, nowMs);
}

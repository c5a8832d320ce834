// Local media files reach the pages through the host's asset protocol:
// "asset://localhost/" followed by the whole absolute path percent-encoded as
// one component, so '/', ' ', '#', '%', '?' and non-Latin letters survive. The
// host percent-decodes the address path, reads invalid UTF-8 as replacement
// characters and drops the extra leading '/'.

const ASSET_PREFIX = 'asset://localhost/';

/** The address under which the page loads the file at a plain absolute path. */
export function toAssetUrl(path: string): string {
  return ASSET_PREFIX + encodeURIComponent(path);
}

// Decodes %XX escapes into bytes and the bytes as UTF-8; a '%' that does not
// start a valid escape stays as it is (as the host does).
function percentDecode(text: string): string {
  const bytes: number[] = [];
  const encoder = new TextEncoder();
  for (let i = 0; i < text.length; i += 1) {
    if (text[i] === '%' && /^[0-9a-fA-F]{2}$/.test(text.slice(i + 1, i + 3))) {
      bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
      continue;
    }
    const codePoint = text.codePointAt(i) ?? 0;
    const char = String.fromCodePoint(codePoint);
    bytes.push(...encoder.encode(char));
    i += char.length - 1;
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
}

/** The plain path an asset address names, or null for any other address. */
export function fromAssetUrl(url: string): string | null {
  if (!url.startsWith(ASSET_PREFIX)) return null;
  // Raw '?' and '#' end the path: inside a path they are always escaped.
  const rest = url.slice(ASSET_PREFIX.length).split(/[?#]/, 1)[0];
  let path = percentDecode('/' + rest);
  if (path.startsWith('//')) path = path.slice(1);
  return path;
}

// Answers are taken as blobs: an "arraybuffer" answer is gathered piece by
// piece, several times slower for megabytes.
function rangeRequest(url: string, first: number, last: number): Promise<XMLHttpRequest> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url, true);
    request.setRequestHeader('Range', `bytes=${first}-${last}`);
    request.responseType = 'blob';
    request.onload = () => (request.status === 206 ? resolve(request) : reject(new Error(`Could not read ${url} (status ${request.status})`)));
    request.onerror = () => reject(new Error(`Could not read ${url}`));
    request.send();
  });
}

/** The bytes [start, end) of the file behind an address, as a blob. */
export async function readAssetRangeBlob(url: string, start: number, end: number): Promise<Blob> {
  if (end <= start) return new Blob([]);
  const body = (await rangeRequest(url, start, end - 1)).response as Blob;
  if (body.size !== end - start) throw new Error(`Could not read ${url}: ${body.size} of ${end - start} bytes`);
  return body;
}

/** The bytes [start, end) of the file behind an address. */
export async function readAssetRange(url: string, start: number, end: number): Promise<ArrayBuffer> {
  return (await readAssetRangeBlob(url, start, end)).arrayBuffer();
}

/** The size of the file behind an address, from a one-byte range's answer; rejects for an empty file. */
export async function assetSize(url: string): Promise<number> {
  const total = /\/(\d+)\s*$/.exec((await rangeRequest(url, 0, 0)).getResponseHeader('Content-Range') ?? '');
  if (!total) throw new Error(`Could not read the size of ${url}`);
  return Number(total[1]);
}

/**
 * Reads the bytes behind an address (an asset address included). Uses
 * XMLHttpRequest because fetch refuses custom schemes in this web engine. The
 * answer is taken as a blob and read out whole: an "arraybuffer" answer is
 * gathered piece by piece on the page's thread, two to three times slower for
 * tens of megabytes.
 */
export function readAssetBytes(url: string): Promise<ArrayBuffer> {
  return new Promise<Blob>((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url, true);
    request.responseType = 'blob';
    request.onload = () => {
      // Custom schemes answer with status 0 on success.
      const ok = request.status === 0 || (request.status >= 200 && request.status < 300);
      if (ok && request.response instanceof Blob) resolve(request.response);
      else reject(new Error(`Could not read ${url} (status ${request.status})`));
    };
    request.onerror = () => reject(new Error(`Could not read ${url}`));
    request.send();
  }).then((blob) =>
    blob.arrayBuffer().catch(() => {
      throw new Error(`Could not read ${url}`);
    }),
  );
}

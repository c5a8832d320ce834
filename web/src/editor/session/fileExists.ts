// Whether a session file exists, asked through the asset protocol: the host's
// file facility admits no path, while the asset protocol serves exactly the
// folders the editor may play from. The request is dropped as soon as the
// answer's headers arrive, so a large video is not read.
import { toAssetUrl } from '../../api/assets';

const TIMEOUT_MS = 5000;

export function assetFileExists(path: string): Promise<boolean> {
  return path ? addressAnswers(toAssetUrl(path)) : Promise.resolve(false);
}

/** Whether a request for `url` gets a successful answer (its body is not read). */
export function addressAnswers(url: string): Promise<boolean> {
  if (typeof XMLHttpRequest === 'undefined') return Promise.resolve(false);
  return new Promise((resolve) => {
    const request = new XMLHttpRequest();
    let settled = false;
    const settle = (exists: boolean) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      resolve(exists);
      if (request.readyState !== XMLHttpRequest.DONE) request.abort();
    };
    const timer = setTimeout(() => settle(false), TIMEOUT_MS);
    request.onreadystatechange = () => {
      const state = request.readyState;
      const success = request.status >= 200 && request.status < 300;
      // Custom schemes answer with status 0 even on success, so only a
      // response that reached its headers counts; a refused or missing file
      // goes straight to DONE and then to onerror.
      if (state === XMLHttpRequest.HEADERS_RECEIVED || state === XMLHttpRequest.LOADING) {
        settle(request.status === 0 || success);
      } else if (state === XMLHttpRequest.DONE) {
        settle(success);
      }
    };
    request.onerror = () => settle(false);
    request.onabort = () => settle(false);
    try {
      request.open('GET', url, true);
      request.send();
    } catch {
      settle(false);
    }
  });
}

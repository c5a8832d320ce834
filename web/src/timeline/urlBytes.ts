// Reads a whole file from a page address. Media reach the page through the
// asset scheme, where fetch is refused; XMLHttpRequest works there.

export function readUrlBytes(url: string): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    request.responseType = 'arraybuffer';
    request.onload = () => {
      const body = request.response as ArrayBuffer | null;
      // Custom schemes may answer with status 0 and a body.
      const ok = (request.status >= 200 && request.status < 300) || (request.status === 0 && !!body && body.byteLength > 0);
      if (ok && body) resolve(body);
      else reject(new Error('Network response was not ok'));
    };
    request.onerror = () => reject(new Error('Network response was not ok'));
    request.send();
  });
}

// Pages that are not the program's own, inside or instead of its views: a web
// page and a data: frame must not read local files through asset://, must not
// reach the web channel, and a view must not be sent to another address.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

// Runs inside a frame: reads an asset address and looks for the channel, then
// reports to the page that holds the frame.
function probeScript(assetUrl) {
  return `<!doctype html><script>
    const report = (asset) => parent.postMessage({
      asset,
      channel: typeof window.qt === 'object' && !!window.qt && typeof window.qt.webChannelTransport === 'object',
      ipc: typeof window.__TAVLET_IPC__,
    }, '*');
    const xhr = new XMLHttpRequest();
    xhr.open('GET', ${JSON.stringify(assetUrl)});
    xhr.onload = () => report({ status: xhr.status, body: xhr.responseText });
    xhr.onerror = () => report('error');
    xhr.send();
  </script>`;
}

describe('pages of other origins', () => {
  let program;
  let server;
  let origin;
  let assetUrl;
  before(async () => {
    program = await startProgram();
    const folder = join(program.dataHome, 'com.tavlet.app', 'media');
    mkdirSync(folder, { recursive: true });
    const secret = join(folder, 'secret.bin');
    writeFileSync(secret, 'inside the scope');
    assetUrl = `asset://localhost/${encodeURIComponent(secret)}`;
    server = createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end(probeScript(assetUrl));
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    origin = `http://127.0.0.1:${server.address().port}`;
  });
  after(async () => {
    await program?.stop();
    server?.close();
  });

  const inFrame = (src) => program.pages.main.evaluate((s) => new Promise((resolveProbe) => {
    window.addEventListener('message', (e) => resolveProbe(e.data), { once: true });
    setTimeout(() => resolveProbe('no report'), 15_000);
    const frame = document.createElement('iframe');
    frame.src = s;
    document.body.appendChild(frame);
  }), src);

  it('the program page itself still reads the file', async () => {
    const read = await program.pages.main.evaluate((url) => new Promise((r) => {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url);
      xhr.onload = () => r({ status: xhr.status, body: xhr.responseText });
      xhr.onerror = () => r('error');
      xhr.send();
    }), assetUrl);
    assert.deepEqual(read, { status: 200, body: 'inside the scope' });
  });

  it('an http page and a data: frame read nothing and have no channel', async () => {
    for (const src of [`${origin}/probe.html`, `data:text/html,${encodeURIComponent(probeScript(assetUrl))}`]) {
      const seen = await inFrame(src);
      assert.deepEqual(seen, { asset: 'error', channel: false, ipc: 'undefined' }, src.slice(0, 30));
    }
  });

  it('a view sent to another address stays on the program page', async () => {
    const main = program.pages.main;
    await main.evaluate((target) => { window.location.href = target; }, `${origin}/away.html`);
    await new Promise((r) => setTimeout(r, 1500));
    assert.match(main.url(), /^tavlet:\/\/localhost\//);
    await main.evaluate((target) => { window.location.href = target; }, assetUrl);
    await new Promise((r) => setTimeout(r, 1500));
    assert.match(main.url(), /^tavlet:\/\/localhost\//);
    assert.deepEqual(await invokeIn(main, 'get_app_status', {}), {
      ok: true,
      value: { is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2', recording_phase: 'idle', finishing: null, mixing: [], global_keys: true },
    });
  });
});

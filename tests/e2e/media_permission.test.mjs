// Camera and microphone for the program's own pages: a page of the program
// opens the test microphone without any prompt; a page of another origin
// framed inside it is refused.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startProgram } from './harness.mjs';

const askForMicrophone = `navigator.mediaDevices.getUserMedia({ audio: true }).then(
  (stream) => { const n = stream.getAudioTracks().length; stream.getTracks().forEach((t) => t.stop()); return 'granted:' + n; },
  (error) => 'denied:' + error.name)`;

describe('camera and microphone for the pages', () => {
  let program;
  before(async () => { program = await startProgram(); });
  after(async () => { await program?.stop(); });

  it('a page of the program opens the microphone without a prompt', async () => {
    const outcome = await program.pages.main.evaluate(askForMicrophone);
    assert.equal(outcome, 'granted:1');
    assert.match(program.output(), /\[Tavlet\] Auto-granted WebView2 camera & mic permissions\./);
  });

  it('a page of another origin is refused', async () => {
    const folder = join(program.dataHome, 'com.tavlet.app', 'media');
    mkdirSync(folder, { recursive: true });
    const probe = join(folder, 'probe.html');
    writeFileSync(probe, `<!doctype html><script>(${askForMicrophone}).then((o) => parent.postMessage(o, '*'));</script>`);
    const outcome = await program.pages.main.evaluate((src) => new Promise((resolveOutcome) => {
      window.addEventListener('message', (e) => resolveOutcome(e.data), { once: true });
      const frame = document.createElement('iframe');
      frame.allow = 'microphone; camera';
      frame.src = src;
      document.body.appendChild(frame);
    }), `asset://localhost/${encodeURIComponent(probe)}`);
    assert.equal(outcome, 'denied:NotAllowedError');
  });
});

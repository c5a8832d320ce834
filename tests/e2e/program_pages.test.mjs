// Checks of the program from its pages that need nothing but a plain start
// share one start of it: the start-up order, commands and events across the
// pages, camera and microphone, a flood of commands, and pages of other
// origins. Start-up comes first, as it reads how the windows first loaded;
// the pages of other origins come last, as they try to send a view away.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

let program;
before(async () => { program = await startProgram(); });
after(async () => { await program?.stop(); });

// Start-up order: the editor window paints before the two hidden windows
// (recorder bar and recording frame) start loading their pages, and those are
// still loaded and answering before anything asks for them, ready for the
// first recording.

describe('start-up', () => {
  it('loads the hidden windows after the editor has painted', async () => {
    const mainPaint = await program.pages.main.evaluate(() => {
      const paint = performance.getEntriesByName('first-paint')[0];
      return paint ? performance.timeOrigin + paint.startTime : null;
    });
    assert.notEqual(mainPaint, null, 'main has no first paint');
    for (const label of ['overlay', 'recording_border']) {
      const loadStart = await program.pages[label].evaluate(() => performance.timeOrigin);
      assert.ok(loadStart >= mainPaint, `${label} started loading before main painted`);
    }
  });

  it('has the hidden windows ready without being shown', async () => {
    for (const label of ['overlay', 'recording_border']) {
      const page = program.pages[label];
      const state = await page.evaluate(() => ({
        loaded: document.readyState,
        mounted: document.getElementById('root')?.childElementCount ?? 0,
      }));
      assert.equal(state.loaded, 'complete', label);
      assert.ok(state.mounted > 0, `${label} mounted nothing`);
      const answer = await invokeIn(page, 'get_app_status', {});
      assert.equal(answer.ok, true, label);
    }
  });
});

// The real program from its pages: program commands, the permission check of
// host facilities, events to every window, and the asset protocol.

describe('the program seen from its pages', () => {
  it('every window shows the embedded page', async () => {
    for (const [label, page] of Object.entries(program.pages)) {
      const shell = await page.evaluate(() => ({
        url: location.href,
        mounted: document.getElementById('root')?.childElementCount ?? 0,
        dark: document.documentElement.classList.contains('dark'),
        transparent: document.documentElement.classList.contains('transparent-window'),
      }));
      assert.match(shell.url, /^tavlet:\/\/localhost\//, label);
      assert.ok(shell.mounted > 0, `${label} mounted nothing`);
      assert.equal(shell.dark, true, label);
      assert.equal(shell.transparent, label !== 'main', label);
    }
  });

  it('answers get_app_status from main', async () => {
    const answer = await invokeIn(program.pages.main, 'get_app_status', {});
    assert.deepEqual(answer, {
      ok: true,
      value: { is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2', recording_phase: 'idle', finishing: null, mixing: [], global_keys: true },
    });
  });

  it('rejects a command name that differs in case with the plain error text', async () => {
    assert.deepEqual(await invokeIn(program.pages.main, 'Exit_app', {}),
      { ok: false, error: 'Command Exit_app not found' });
  });

  it('refuses facilities to recording_border while main may query monitors', async () => {
    const refused = await invokeIn(program.pages.recording_border, 'plugin:window|current_monitor', {});
    assert.deepEqual(refused, { ok: false, error: 'Command plugin:window|current_monitor not allowed by ACL' });

    const changing = await invokeIn(program.pages.main, 'plugin:window|show', { label: 'overlay' });
    assert.deepEqual(changing, { ok: false, error: 'Command plugin:window|show not allowed by ACL' });

    const monitor = await invokeIn(program.pages.main, 'plugin:window|primary_monitor', {});
    assert.equal(monitor.ok, true, JSON.stringify(monitor));
    assert.deepEqual(monitor.value.size, { width: 1920, height: 1080 });
    assert.deepEqual(monitor.value.position, { x: 0, y: 0 });
    assert.equal(monitor.value.scaleFactor, 1);

    const existence = await invokeIn(program.pages.main, 'plugin:fs|exists', { path: '/tmp/x.mp4' });
    assert.deepEqual(existence, { ok: false, error: 'forbidden path: /tmp/x.mp4' });
  });

  it('delivers an event sent through the native emitter to all three pages', async () => {
    const pages = Object.values(program.pages);
    await Promise.all(pages.map((page) => page.evaluate(() => {
      window.__e2eEvents = [];
      return window.__TAVLET_IPC__.listen('e2e-ping', (e) => window.__e2eEvents.push(e.payload));
    })));
    const sent = await invokeIn(program.pages.main, 'plugin:event|emit', { event: 'e2e-ping', payload: { n: 7 } });
    assert.deepEqual(sent, { ok: true, value: null });
    for (const [label, page] of Object.entries(program.pages)) {
      await page.waitForFunction(() => window.__e2eEvents.length > 0, null, { timeout: 10_000 });
      assert.deepEqual(await page.evaluate(() => window.__e2eEvents), [{ n: 7 }], label);
    }
  });

  it('hands a long list answer over in parts, whole and in order, while other commands are answered', async () => {
    // Some 6 MB of events: many parts. Texts hold commas and brackets that no cut may split.
    const folder = join(program.dataHome, 'long-answer');
    mkdirSync(folder, { recursive: true });
    const events = Array.from({ length: 30_000 }, (_, i) => ({
      timestamp_ms: i,
      event_type: { type: 'key_press', key: i % 7 === 0 ? '],{"x":[' : 'A', shortcut: `Ctrl + ${i}`, action: 'down' },
    }));
    writeFileSync(join(folder, 'tracking_events.json'), JSON.stringify(events, null, 2));
    const result = await program.pages.main.evaluate(async (dirPath) => {
      const ipc = window.__TAVLET_IPC__;
      const reading = ipc.invoke('get_tracking_events', { dirPath });
      let answeredMeanwhile = 0;
      let done = false;
      reading.finally(() => { done = true; });
      while (!done) {
        await ipc.invoke('get_app_status', {});
        if (!done) answeredMeanwhile++;
      }
      const read = await reading;
      return { read, answeredMeanwhile };
    }, folder);
    assert.deepEqual(result.read, events);
    assert.ok(result.answeredMeanwhile > 0, 'no other command was answered while the parts came');
  });

  it('serves local media inside the asset scope and refuses the rest', async () => {
    // The program's own data folder is a root; the folder holding it is not.
    const inside = join(program.dataHome, 'com.tavlet.app', 'media');
    mkdirSync(inside, { recursive: true });
    writeFileSync(join(inside, 'clip one.bin'), 'tavlet-bytes');
    const outside = join(program.dataHome, '..', `tavlet-e2e-outside-${process.pid}.bin`);
    writeFileSync(outside, 'secret');
    const load = (path) => program.pages.main.evaluate((p) => new Promise((resolveLoad) => {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', `asset://localhost/${encodeURIComponent(p)}`);
      xhr.onload = () => resolveLoad({ status: xhr.status, body: xhr.responseText });
      xhr.onerror = () => resolveLoad({ status: 'error' });
      xhr.send();
    }), path);
    assert.deepEqual(await load(join(inside, 'clip one.bin')), { status: 200, body: 'tavlet-bytes' });
    assert.deepEqual(await load(outside), { status: 'error' });
    assert.deepEqual(await load(join(inside, '..', '..', '..', `tavlet-e2e-outside-${process.pid}.bin`)), { status: 'error' });
    writeFileSync(join(program.dataHome, 'beside.bin'), 'another program');
    assert.deepEqual(await load(join(program.dataHome, 'beside.bin')), { status: 'error' });
  });
});

// Camera and microphone for the program's own pages: a page of the program
// opens the test microphone without any prompt; a page of another origin
// framed inside it is refused.

const askForMicrophone = `navigator.mediaDevices.getUserMedia({ audio: true }).then(
  (stream) => { const n = stream.getAudioTracks().length; stream.getTracks().forEach((t) => t.stop()); return 'granted:' + n; },
  (error) => 'denied:' + error.name)`;

describe('camera and microphone for the pages', () => {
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

// A page that floods the program with waveform reads of a large track: every
// call is answered, and get_app_status keeps answering promptly meanwhile.

// A mono 48 kHz 32-bit float WAV of `seconds`, a quiet saw.
function floatWav(seconds) {
  const samples = 48_000 * seconds;
  const data = Buffer.alloc(samples * 4);
  for (let i = 0; i < samples; i += 1) data.writeFloatLE((i % 100) / 200, i * 4);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(3, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(48_000, 24);
  header.writeUInt32LE(48_000 * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(32, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

describe('a flood of commands', () => {
  let session;
  before(async () => {
    session = join(program.dataHome, 'com.tavlet.app', 'flood');
    mkdirSync(session, { recursive: true });
    writeFileSync(join(session, 'mic_track.wav'), floatWav(240)); // 46 MB
  });

  it('answers 200 waveform calls while get_app_status keeps answering', async () => {
    const outcome = await program.pages.main.evaluate(async (dirPath) => {
      const ipc = window.__TAVLET_IPC__;
      let settled = 0;
      const floodStart = performance.now();
      const flood = Array.from({ length: 200 }, () => ipc.invoke('get_audio_waveform', { dirPath, numPeaks: 50 })
        .then((peaks) => peaks.length, (error) => `error: ${error}`)
        .finally(() => { settled += 1; }));
      const latencies = [];
      while (settled < 200) {
        const start = performance.now();
        await ipc.invoke('get_app_status', {});
        latencies.push(performance.now() - start);
        await new Promise((r) => setTimeout(r, 20));
      }
      const lengths = await Promise.all(flood);
      const floodMs = performance.now() - floodStart;
      const sorted = [...latencies].sort((a, b) => a - b);
      return {
        lengths: [...new Set(lengths)],
        samples: sorted.length,
        floodMs,
        median: sorted[sorted.length >> 1],
        slowest: sorted[sorted.length - 1],
      };
    }, session);
    assert.deepEqual(outcome.lengths, [50]);
    // Queued behind the flood, a status call would wait for most of it, and
    // the loop would end after a sample or two. Where single replies are
    // quick, 100 ms tells that; on a busy machine, where the flood takes
    // seconds, a quarter of the flood's own length does (the dispatcher's
    // bound in milliseconds is the native flood test's).
    const seen = `get_app_status: ${outcome.samples} answers, median ${outcome.median} ms, slowest ${outcome.slowest} ms, flood ${outcome.floodMs} ms`;
    assert.ok(outcome.median < 100 || (outcome.samples >= 3 && outcome.median < outcome.floodMs / 4), seen);
  });
});

// Pages that are not the program's own, inside or instead of its views: a web
// page and a data: frame must not read local files through asset://, must not
// reach the web channel, and a view must not be sent to another address.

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
  let server;
  let origin;
  let assetUrl;
  before(async () => {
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
  after(() => server?.close());

  const inFrame = (src) => program.pages.main.evaluate((s) => new Promise((resolveProbe) => {
    window.addEventListener('message', (e) => resolveProbe(e.data), { once: true });
    // Every frame reports; the bound only ends a test whose frame never would.
    setTimeout(() => resolveProbe('no report'), 60_000);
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

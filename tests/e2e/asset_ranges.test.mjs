// Range requests on session media through the real program: every form of
// range a page (or a media element) may send, against a file that is cut
// short and extended between requests and while a video plays it. The
// program must answer each from what the file holds and stay up.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, sleep, startProgram } from './harness.mjs';

describe('asset range requests', () => {
  let program;
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-ranges-'));
  const videos = join(home, 'Videos');
  const session = join(videos, 'Tavlet', 'Ranges');

  before(async () => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
    mkdirSync(session, { recursive: true });
    program = await startProgram({ env: { HOME: home, XDG_CONFIG_HOME: join(home, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  const request = (path, header, query = '') => program.pages.main.evaluate(([p, h, q]) => new Promise((resolveLoad) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', `asset://localhost/${encodeURIComponent(p)}${q}`);
    xhr.responseType = 'arraybuffer';
    if (h) xhr.setRequestHeader('Range', h);
    xhr.onload = () => {
      const bytes = new Uint8Array(xhr.response);
      const refused = bytes.length >= 8 && new TextDecoder().decode(bytes.subarray(0, 8)) === 'TVPKNONE';
      resolveLoad({ status: xhr.status, range: xhr.getResponseHeader('Content-Range'), first: bytes.length ? bytes[0] : null, ...(refused ? { refused } : { length: bytes.length }) });
    };
    xhr.onerror = () => resolveLoad('failed');
    xhr.send();
  }), [path, header, query]);

  async function assertAlive() {
    assert.equal(program.pages.main.isClosed(), false);
    const answer = await invokeIn(program.pages.main, 'get_app_status', {});
    assert.equal(answer.ok, true, JSON.stringify(answer));
  }

  it('answers every range from what the file holds, as it is cut short and extended', async () => {
    const file = join(session, 'raw_screen.mp4');
    // Byte i holds i % 251, so the first byte of a reply says where it starts.
    const content = (size) => Buffer.from(Array.from({ length: size }, (_, i) => i % 251));
    // [header, what a file of n bytes answers]: a part, the whole file, or a failed request.
    const part = (first, end, n) => ({ status: 206, range: `bytes ${first}-${end - 1}/${n}`, first: first % 251, length: end - first });
    const whole = (n) => ({ status: 200, range: null, first: 0, length: n });
    const failed = () => 'failed';
    const table = [
      [null, whole],
      ['bytes=0-9', (n) => part(0, 10, n)],
      ['bytes=1000-70999', (n) => part(1000, 71000, n)],
      ['bytes=-500', (n) => part(n - 500, n, n)],
      ['bytes=5000-', (n) => part(5000, n, n)],
      ['bytes=150000-180000', (n) => part(150000, 180001, n)],
      [(n) => `bytes=${n - 1}-`, (n) => part(n - 1, n, n)],
      [(n) => `bytes=${n - 10}-${n + 1000}`, (n) => part(n - 10, n, n)],
      [(n) => `bytes=${n}-`, failed],
      [(n) => `bytes=${n}-${n + 10}`, failed],
      [(n) => `bytes=${n + 1}-`, failed],
      ['bytes=999999999999-', failed],
      ['bytes=9223372036854775807-', failed],
      ['bytes=0-9,20-29', failed],
      ['bytes=0-9,999999999-', failed],
      // Forms the engine ignores: the whole file.
      ['bytes=9-5', whole],
      ['bytes=-0', whole],
      ['bytes=0-99999999999999999999', whole],
      ['bytes=99999999999999999999-', whole],
      ['bytes=junk', whole],
      ['pages=1-2', whole],
    ];
    for (const size of [200_000, 190_000, 300_000]) {
      writeFileSync(file, content(size));
      for (const [header, expect] of table) {
        const text = typeof header === 'function' ? header(size) : header;
        assert.deepEqual(await request(file, text), expect(size), `${text} of ${size} bytes`);
      }
      await assertAlive();
    }
  });

  it('answers a tracking file\'s events packed, and refuses a file that is no list of events with a reason', async () => {
    const file = join(session, 'tracking_events.json');
    const move = (t) => `{\n    "timestamp_ms": ${t},\n    "event_type": {\n      "type": "mouse_move",\n      "x_ratio": 0.5,\n      "y_ratio": 0.25\n    }\n  }`;
    const events = Array.from({ length: 1000 }, (_, i) => move(i * 16));
    // "TVPKEVT2", four counts, 25 bytes an event, 4 an other's end, then the others' compact text.
    const packed = (n, others, text) => ({ status: 200, range: null, first: 0x54, length: 24 + 25 * n + 4 * others + text });
    const refused = { status: 200, range: null, first: 0x54, refused: true };
    const table = [
      [`[\n  ${events.join(',\n  ')}\n]`, packed(1000, 0, 0)],
      [`[${move(1)}, {"timestamp_ms": 2, "event_type": {"type": "click"}}]`, packed(2, 1, 48)],
      [`[${move(1)}, {"note": "caf\u00e9"}]`, packed(2, 1, 16)],
      ['[0, 0, 0]', packed(0, 0, 0)],
      ['[{"timestamp_ms": 1}', refused],
      ['', refused],
    ];
    for (const [text, expect] of table) {
      writeFileSync(file, text);
      const answer = await request(file, null, '?t=1&events=packed');
      if (expect.refused) assert.equal(answer.refused, true, text.slice(0, 60));
      else assert.deepEqual({ ...answer, refused: undefined }, { ...expect, refused: undefined }, text.slice(0, 60));
    }
    rmSync(file);
    assert.deepEqual(await request(file, null, '?events=packed'), 'failed');
    await assertAlive();
  });

  it('drops an event far larger than the tracker writes, while every other window is answered at once', async () => {
    // Needs more than the default time: 200 MB are written, and read twice.
    const file = join(session, 'tracking_events.json');
    const before = '[{"timestamp_ms": 1, "event_type": {"type": "key_press", "key": "A", "action": "down"}},\n {"timestamp_ms": 2, "event_type": {"type": "key_press", "key": "';
    const after = '", "action": "down"}},\n {"timestamp_ms": 3, "event_type": {"type": "click", "button": "left", "action": "press", "x": 1, "y": 2, "x_ratio": 0.5, "y_ratio": 0.5}}]';
    const giant = Buffer.alloc(200 << 20, 'k');
    writeFileSync(file, Buffer.concat([Buffer.from(before), giant, Buffer.from(after)]));
    const kept = [
      { timestamp_ms: 1, event_type: { type: 'key_press', key: 'A', action: 'down' } },
      { timestamp_ms: 3, event_type: { type: 'click', button: 'left', action: 'press', x: 1, y: 2, x_ratio: 0.5, y_ratio: 0.5 } },
    ];
    // The recorder bar's page asks for the program's status the whole time
    // the editor's page reads the file, by the command and as packed columns.
    await program.pages.overlay.evaluate(() => {
      window.__waits = { longestMs: 0, answered: 0, stop: false };
      (async () => {
        while (!window.__waits.stop) {
          const asked = performance.now();
          await window.__TAVLET_IPC__.invoke('get_app_status', {});
          window.__waits.longestMs = Math.max(window.__waits.longestMs, performance.now() - asked);
          window.__waits.answered += 1;
          await new Promise((resolve) => setTimeout(resolve, 5));
        }
      })();
    });
    const read = await program.pages.main.evaluate(async ([dirPath, url]) => {
      const events = await window.__TAVLET_IPC__.invoke('get_tracking_events', { dirPath });
      const bytes = await new Promise((resolveLoad, rejectLoad) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', url);
        xhr.responseType = 'arraybuffer';
        xhr.onload = () => resolveLoad(xhr.response);
        xhr.onerror = () => rejectLoad(new Error('failed'));
        xhr.send();
      });
      const head = new DataView(bytes, 0, 24);
      const magic = new TextDecoder().decode(new Uint8Array(bytes, 0, 8));
      return { events, magic, count: head.getUint32(8, true), dropped: head.getUint32(20, true), length: bytes.byteLength };
    }, [session, `asset://localhost/${encodeURIComponent(file)}?events=packed`]);
    const waits = await program.pages.overlay.evaluate(() => {
      window.__waits.stop = true;
      return window.__waits;
    });
    rmSync(file);
    assert.deepEqual(read.events, kept);
    assert.deepEqual({ magic: read.magic, count: read.count, dropped: read.dropped }, { magic: 'TVPKEVT2', count: 2, dropped: 1 });
    assert.ok(read.length < 1024, `${read.length} bytes of packed events`);
    assert.ok(waits.answered > 0);
    // The window thread does a few milliseconds of work at a time; the bound
    // is far above that and far below the tens of seconds one event carried
    // whole held every window.
    assert.ok(waits.longestMs < 5000, `another window waited ${waits.longestMs} ms`);
  }, { timeout: 240_000 });

  it('survives a video whose file is cut short while it plays', async () => {
    const file = join(session, 'raw_screen.mp4');
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=1280x720:rate=30', '-t', '8',
      '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '15', '-b:v', '4M', '-pix_fmt', 'yuv420p', '-movflags', '+faststart', file]);
    const started = await program.pages.main.evaluate((p) => new Promise((resolvePlay) => {
      const video = document.createElement('video');
      video.id = 'shrinking';
      video.muted = true;
      video.preload = 'auto';
      video.src = `asset://localhost/${encodeURIComponent(p)}`;
      window.__shrinking = { errors: 0, ended: false };
      video.onerror = () => { window.__shrinking.errors += 1; };
      video.onended = () => { window.__shrinking.ended = true; };
      document.body.appendChild(video);
      video.play().then(() => resolvePlay(true), (e) => resolvePlay(String(e)));
    }), file);
    assert.equal(started, true);
    await sleep(700);
    truncateSync(file, Math.floor(statSync(file).size * 0.6));
    // Seeking ahead asks for ranges the file no longer holds.
    for (const at of [5, 7.5, 2, 6.5]) {
      await program.pages.main.evaluate((t) => {
        const video = document.getElementById('shrinking');
        video.currentTime = t;
        video.play().catch(() => {});
      }, at);
      await sleep(600);
      await assertAlive();
    }
    await program.pages.main.evaluate(() => document.getElementById('shrinking').remove());
    const size = statSync(file).size;
    assert.deepEqual(await request(file, `bytes=${size}-`), 'failed');
    assert.equal((await request(file, 'bytes=0-99')).status, 206);
    await assertAlive();
  });
});

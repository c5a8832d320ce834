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
      resolveLoad({ status: xhr.status, range: xhr.getResponseHeader('Content-Range'), first: bytes.length ? bytes[0] : null, length: bytes.length });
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

  it('answers a tracking file\'s events packed, and refuses a file that is not of the tracker\'s plain shape', async () => {
    const file = join(session, 'tracking_events.json');
    const move = (t) => `{\n    "timestamp_ms": ${t},\n    "event_type": {\n      "type": "mouse_move",\n      "x_ratio": 0.5,\n      "y_ratio": 0.25\n    }\n  }`;
    const events = Array.from({ length: 1000 }, (_, i) => move(i * 16));
    const packed = (n, others) => ({ status: 200, range: null, first: 0x54, length: 16 + 25 * n + others });
    const table = [
      [`[\n  ${events.join(',\n  ')}\n]`, packed(1000, 2)],
      [`[${move(1)}, {"timestamp_ms": 2, "event_type": {"type": "click"}}]`, packed(2, 54)],
      [`[${move(1)}, {"note": "caf\u00e9"}]`, 'failed'],
      ['[{"timestamp_ms": 1}', 'failed'],
      ['[0, 0, 0]', 'failed'],
      ['', 'failed'],
    ];
    for (const [text, expect] of table) {
      writeFileSync(file, text);
      assert.deepEqual(await request(file, null, '?t=1&events=packed'), expect, text.slice(0, 60));
    }
    rmSync(file);
    assert.deepEqual(await request(file, null, '?events=packed'), 'failed');
    await assertAlive();
  });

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

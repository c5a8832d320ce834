// A long recording's tracking file and a hostile one, read by the real
// program: the events command (get_tracking_events, invoked from the main
// page as the editor does when the page cannot read the file itself) and the
// editor's own reader (the session opened from the library). For each read:
// the time to the events, their number, the page's longest stall (a timer in
// the page that should fire every 5 ms), the window thread's longest stretch
// of work between two waits for events (followed with strace, where it is
// installed: a DevTools call would also wait for the web engine's input
// thread), and whether the page lived through it.
//
//   node bench/tracking/tracking_page_bench.mjs [path/to/tavlet]
//
// TAVLET_BENCH_MINUTES: the recording's length (default 660: some 500 MB of
// the tracker's indented text; 480 is an eight-hour recording).
// TAVLET_BENCH_ZEROS: elements of the hostile file of zeros (default 50,000,000: 100 MB).
// TAVLET_BENCH_HOSTILE_MB: the size of two more hostile files (default 300):
// one event whose key text is that long between two ordinary ones (Giant),
// and key presses whose key texts are 3,000 characters each (Keys).
// TAVLET_BENCH_READS: only these reads, e.g. "Long:editor,Zeros:command" (default all eight).
import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, statSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { writeTracking } from '../long/session.mjs';
import { settle, sleep, startProgram } from '../lib/program.mjs';
import { windowMeter } from '../lib/window_meter.mjs';

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const executable = resolve(process.argv[2] ?? process.env.TAVLET_EXECUTABLE ?? join(sourceDir, 'build/tavlet'));
const minutes = Number(process.env.TAVLET_BENCH_MINUTES ?? 660);
const zeros = Number(process.env.TAVLET_BENCH_ZEROS ?? 50_000_000);
const hostileMb = Number(process.env.TAVLET_BENCH_HOSTILE_MB ?? 300);
const reads = (process.env.TAVLET_BENCH_READS ?? '').split(',').filter(Boolean);
const step = (text) => process.stderr.write(`[tracking bench] ${text}\n`);

function writeZeros(file, count) {
  const fd = openSync(file, 'w');
  const block = '0,'.repeat(1 << 20);
  writeSync(fd, '[');
  let left = count;
  for (; left > 1 << 20; left -= 1 << 20) writeSync(fd, block);
  writeSync(fd, `${'0,'.repeat(Math.max(0, left - 1))}${left > 0 ? '0' : ''}]`);
  closeSync(fd);
}

const keyPress = (t, key) => `{\n    "timestamp_ms": ${t},\n    "event_type": {\n      "type": "key_press",\n      "key": "${key}",\n      "shortcut": null,\n      "action": "down"\n    }\n  }`;

/** One event whose key text is `bytes` long, between two ordinary ones. */
function writeGiant(file, bytes) {
  const fd = openSync(file, 'w');
  const [before, after] = keyPress(2, '@KEY@').split('@KEY@');
  writeSync(fd, `[\n  ${keyPress(1, 'A')},\n  ${before}`);
  const block = 'k'.repeat(1 << 20);
  for (let left = bytes; left > 0; left -= block.length) writeSync(fd, left >= block.length ? block : block.slice(0, left));
  writeSync(fd, `${after},\n  ${keyPress(3, 'B')}\n]`);
  closeSync(fd);
}

/** Key presses with key texts of 3,000 characters, `bytes` of them in all. */
function writeLongKeys(file, bytes) {
  const fd = openSync(file, 'w');
  const key = 'k'.repeat(3000);
  const events = [];
  for (let i = 0; i < 100; i++) events.push(keyPress(i, key));
  const block = events.join(',\n  ');
  writeSync(fd, `[\n  ${block}`);
  for (let written = block.length; written < bytes; written += block.length + 4) writeSync(fd, `,\n  ${block}`);
  writeSync(fd, '\n]');
  closeSync(fd);
}

/** A session folder the library lists: a one-second video, a manifest and the tracking file. */
function makeSession(projects, name, writeFile) {
  const folder = join(projects, name);
  mkdirSync(folder, { recursive: true });
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0x1e293b:s=320x180:r=30:d=1',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', join(folder, 'raw_screen.mp4')]);
  writeFileSync(join(folder, 'capture_manifest.json'), JSON.stringify({ fps: 30, webcam_delay_ms: 0 }));
  writeFile(join(folder, 'tracking_events.json'));
  return folder;
}

/** Starts the page's stall meter; `stop()` resolves its longest gap in ms. */
async function pageMeter(main) {
  await main.evaluate(() => {
    const meter = { last: performance.now(), longest: 0 };
    meter.timer = setInterval(() => {
      const now = performance.now();
      meter.longest = Math.max(meter.longest, now - meter.last - 5);
      meter.last = now;
    }, 5);
    window.__trackingBenchMeter = meter;
  });
  return {
    stop: () => main.evaluate(() => {
      const meter = window.__trackingBenchMeter;
      clearInterval(meter.timer);
      return Math.max(meter.longest, performance.now() - meter.last - 5);
    }).catch(() => NaN),
  };
}

/** One read by `read(main)` (which resolves the number of events) under both meters. */
async function measured(app, what, read) {
  // The program's own start settles first.
  await settle(3000);
  const page = await pageMeter(app.main);
  const window = windowMeter(app.pid);
  await window.ready;
  const started = performance.now();
  let events;
  let failure = '';
  try {
    events = await read(app.main);
  } catch (error) {
    failure = String(error?.message ?? error).split('\n')[0];
  }
  const ms = performance.now() - started;
  await sleep(200);
  const windowMs = await window.stop();
  const pageMs = await page.stop();
  const alive = await app.main.evaluate(() => true).catch(() => false);
  console.log(`${what}: ${failure ? `FAILED (${failure})` : `${events} events`} in ${ms.toFixed(0)} ms; ` +
              `longest stall: page ${Number.isFinite(pageMs) ? pageMs.toFixed(0) : 'n/a'} ms, ` +
              `window thread ${Number.isFinite(windowMs) ? windowMs.toFixed(0) : 'n/a (no strace)'} ms; ` +
              `page ${alive ? 'alive' : 'LOST'}`);
  return alive;
}

const viaCommand = (folder) => (main) =>
  main.evaluate(async (dirPath) => {
    const events = await window.__TAVLET_IPC__.invoke('get_tracking_events', { dirPath });
    return Array.isArray(events) ? events.length : -1;
  }, folder);

/** Opens the session from the library; resolves the number of events the editor reports reading. */
const viaEditor = (logFile, name) => async (main) => {
  const before = readFileSync(logFile, 'utf8').length;
  let reported = null;
  const listener = (message) => {
    const match = /Successfully restored (\d+) tracking events/.exec(message.text());
    if (match) reported = Number(match[1]);
  };
  main.on('console', listener);
  try {
    await main.click('#open-projects-library-btn');
    const card = main.locator('[data-testid=project-card]', { hasText: name }).first();
    await card.waitFor({ timeout: 30_000 });
    await card.click();
    const deadline = Date.now() + 300_000;
    while (Date.now() < deadline) {
      const match = /Fetched events count: (\d+)/.exec(readFileSync(logFile, 'utf8').slice(before));
      if (match) return Number(match[1]);
      if (reported !== null) return reported;
      // The session shows once its events are read; no count is told for none.
      if (await main.evaluate(() => Boolean(document.querySelector('video[data-scene-id]') && document.querySelector('[data-testid=timeline-ruler]')))) {
        await sleep(200);
        return reported ?? 0;
      }
      await sleep(20);
    }
    throw new Error('the editor did not report its events within 5 minutes');
  } finally {
    main.off('console', listener);
  }
};

const home = mkdtempSync(join(tmpdir(), 'tavlet-tracking-bench-'));
try {
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  const projects = join(home, 'Videos', 'Tavlet');
  mkdirSync(projects, { recursive: true });
  step(`writing a ${minutes}-minute tracking file, one of ${zeros} zeros and two hostile ones of ${hostileMb} MB`);
  const wanted = (name) => reads.length === 0 || reads.some((read) => read.startsWith(`${name}:`));
  const sessions = [
    ['Zeros', (file) => writeZeros(file, zeros)],
    ['Long', (file) => writeTracking(file, minutes)],
    ['Giant', (file) => writeGiant(file, hostileMb * 1e6)],
    ['Keys', (file) => writeLongKeys(file, hostileMb * 1e6)],
  ].filter(([name]) => wanted(name)).map(([name, write]) => [name, makeSession(projects, name, write)]);
  for (const [name, folder] of sessions) {
    const mb = statSync(join(folder, 'tracking_events.json')).size / 1e6;
    for (const [how, read] of [['command', viaCommand], ['editor', null]]) {
      if (reads.length > 0 && !reads.includes(`${name}:${how}`)) continue;
      const logFile = join(home, `${name}-${how}.log`);
      writeFileSync(logFile, '');
      const app = await startProgram({ executable, home, logFile });
      try {
        // The same meters over three idle seconds: what the machine itself adds.
        await measured(app, `idle program (before ${name} through the ${how})`, () => settle(3000).then(() => 0));
        await measured(app, `${name} (${mb.toFixed(0)} MB) through the ${how}`,
                       read ? read(folder) : viaEditor(logFile, name));
      } finally {
        await app.stop();
      }
    }
  }
} finally {
  rmSync(home, { recursive: true, force: true });
}

// Start-up to the first paint of the editor window, read from the page's own
// paint timing over the remote-debugging port: the program is started, and
// once its `main` page has painted, the paint time (an epoch time from the
// page's time origin) minus the moment of the start is one sample. One
// warm-up start, then TAVLET_BENCH_STARTS starts (default 5); the median is
// printed. A baseline program is started in turn with this one (A, B, A, B
// ...) and the ratio of the medians printed: the bare web window built with
// the tree (build/bench/host/bare_window: the same toolkit start, a trivial
// page), or the program named by TAVLET_BASELINE_EXECUTABLE (another build).
//
// Then the editor's read of a long recording's input: get_tracking_events of a
// tracking file of TAVLET_BENCH_EVENTS events (default 100,000), invoked from
// the main page through the web channel as the editor does, timed from the
// call to the parsed array in the page (the native read, the channel's
// wrapping and the page's parse). A bare window has no such command.
//
//   node bench/host/host_bench.mjs [path/to/tavlet]
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium, freePort, sleep } from '../lib/program.mjs';

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

const executable = resolve(process.argv[2] ?? process.env.TAVLET_EXECUTABLE ?? join(sourceDir, 'build/tavlet'));
const bareWindow = join(dirname(executable), 'bench/host/bare_window');
const baseline = process.env.TAVLET_BASELINE_EXECUTABLE ?? (existsSync(bareWindow) ? bareWindow : undefined);
const baselineHasCommands = Boolean(process.env.TAVLET_BASELINE_EXECUTABLE);
const starts = Number(process.env.TAVLET_BENCH_STARTS ?? 5);
const events = Number(process.env.TAVLET_BENCH_EVENTS ?? 100_000);

// Starts `program` with its remote-debugging port, polls every page until
// `probe(page)` answers something (a probe turns a page not ready into null), and returns that answer with the moment of
// the spawn (epoch ms). The program is stopped before returning.
async function withProgram(program, dataHome, probe, what) {
  const port = await freePort();
  const env = { ...process.env, XDG_DATA_HOME: dataHome, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const started = performance.timeOrigin + performance.now();
  const child = spawn(program, [], { env, stdio: 'ignore' });
  const exited = new Promise((r) => child.on('exit', r));
  let browser;
  try {
    const deadline = Date.now() + 60_000;
    while (Date.now() < deadline) {
      try {
        if ((await fetch(`http://127.0.0.1:${port}/json/version`)).ok) break;
      } catch {}
      await sleep(50);
    }
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true });
    while (Date.now() < deadline) {
      for (const context of browser.contexts()) {
        for (const page of context.pages()) {
          const answer = await probe(page);
          if (answer) return { answer, started };
        }
      }
      await sleep(100);
    }
    throw new Error(`${what} within a minute`);
  } finally {
    await browser?.close().catch(() => {});
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(timer);
  }
}

// One start: milliseconds from the spawn to the main page's first paint and
// first contentful paint.
async function startOnce(program, dataHome) {
  const { answer, started } = await withProgram(program, dataHome, (page) => page.evaluate(() => {
    if (!location.pathname.endsWith('index.html')) return null;
    const entry = (name) => performance.getEntriesByName(name)[0]?.startTime;
    const fp = entry('first-paint');
    const fcp = entry('first-contentful-paint');
    return fp === undefined || fcp === undefined
      ? null : { fp: performance.timeOrigin + fp, fcp: performance.timeOrigin + fcp };
  }).catch(() => null), 'the main page did not paint');
  return { fp: answer.fp - started, fcp: answer.fcp - started };
}

// A tracking file as the recorder writes it: moves, with a click, a key press
// and a scroll in every ten events.
function trackingFileText(count) {
  const parts = [];
  for (let i = 0; i < count; ++i) {
    const x = (i * 37) % 1920;
    const y = (i * 53) % 1080;
    const ratios = `"x_ratio": ${(x / 1920).toFixed(6)},\n      "y_ratio": ${(y / 1080).toFixed(6)}`;
    let body;
    switch (i % 10) {
      case 0: body = `"type": "click",\n      "button": "left",\n      "action": "press",\n      "x": ${x},\n      "y": ${y},\n      ${ratios},\n      "zoom_trigger": true,\n      "zoom_factor": 1.6,\n      "cursor_type": "arrow"`; break;
      case 1: body = `"type": "key_press",\n      "key": "A",\n      "shortcut": "Ctrl + A",\n      "action": "down"`; break;
      case 2: body = `"type": "scroll",\n      "delta": -120,\n      "x": ${x},\n      "y": ${y}`; break;
      default: body = `"type": "mouse_move",\n      "x": ${x},\n      "y": ${y},\n      ${ratios},\n      "cursor_type": "arrow"`;
    }
    parts.push(`  {\n    "timestamp_ms": ${i * 10},\n    "event_type": {\n      ${body}\n    }\n  }`);
  }
  return `[\n${parts.join(',\n')}\n]`;
}

// Milliseconds for get_tracking_events of `count` events, called from the main
// page; the median of `reads` calls after one warm-up.
async function timeTrackingRead(program, dataHome, count, reads) {
  const session = join(dataHome, 'tracking-session');
  mkdirSync(session, { recursive: true });
  writeFileSync(join(session, 'tracking_events.json'), trackingFileText(count));
  const isMain = (page) => page.evaluate(() => window.__TAVLET_IPC__?.label === 'main').catch(() => false);
  const { answer: times } = await withProgram(program, dataHome, async (page) => {
    if (!(await isMain(page))) return null;
    const times = [];
    for (let i = 0; i <= reads; ++i) {
      const result = await page.evaluate(async (dirPath) => {
        const started = performance.now();
        const events = await window.__TAVLET_IPC__.invoke('get_tracking_events', { dirPath });
        return { ms: performance.now() - started, count: Array.isArray(events) ? events.length : -1 };
      }, session);
      if (result.count !== count) throw new Error(`get_tracking_events answered ${result.count} events, not ${count}`);
      if (i > 0) times.push(result.ms);
    }
    return times;
  }, 'the main page did not come up');
  return times;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const programs = baseline ? [['program', executable], ['baseline', resolve(baseline)]] : [['program', executable]];
console.log(`baseline: ${baseline ?? 'none (build the tree with its benchmarks for the bare window)'}`);
const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-startup-'));
try {
  const samples = Object.fromEntries(programs.map(([name]) => [name, { fp: [], fcp: [] }]));
  for (const [, program] of programs) await startOnce(program, dataHome);  // warm caches and the profile
  for (let i = 0; i < starts; ++i) {
    for (const [name, program] of programs) {
      const s = await startOnce(program, dataHome);
      samples[name].fp.push(s.fp);
      samples[name].fcp.push(s.fcp);
      console.log(`${name} start ${i + 1}: first paint ${s.fp.toFixed(0)} ms, first contentful paint ${s.fcp.toFixed(0)} ms`);
    }
  }
  for (const [name] of programs) {
    console.log(`${name}: median first paint ${median(samples[name].fp).toFixed(0)} ms, ` +
                `first contentful paint ${median(samples[name].fcp).toFixed(0)} ms over ${starts} starts`);
  }
  if (baseline) {
    console.log(`ratio program/baseline: first paint ${(median(samples.program.fp) / median(samples.baseline.fp)).toFixed(2)}, ` +
                `first contentful paint ${(median(samples.program.fcp) / median(samples.baseline.fcp)).toFixed(2)}`);
  }
  for (const [name, program] of baselineHasCommands ? programs : programs.slice(0, 1)) {
    const times = await timeTrackingRead(program, dataHome, events, 5);
    console.log(`${name}: get_tracking_events of ${events} events from the page: median ${median(times).toFixed(0)} ms ` +
                `(${times.map((t) => t.toFixed(0)).join(', ')})`);
  }
} finally {
  rmSync(dataHome, { recursive: true, force: true });
}

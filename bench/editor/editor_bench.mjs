// The editor in the real program, driven over its remote-debugging port:
//
// - idle cores of the program and its web processes (utime + stime from
//   /proc of the program and every QtWebEngineProcess below it) in record mode
//   right after start, in edit mode without a project, and in edit mode with
//   a recording open and paused,
//   also with both audio sources off (the toolbar's level meter still);
// - playback: frames the preview draws per second (one "player-time-update"
//   per drawn frame) and frames the video presents, for a 20 s 1080p30
//   recording with a click every 4 s and two zooms (Smart Zoom) covering 12 s
//   of it, with a wallpaper, a linear gradient, a radial mesh and a solid
//   background;
// - Space to the first moving frame: from the key event to the first frame
//   whose clock has moved, and to the first frame drawn after the video
//   presented a new picture;
// - the web processes' cores while a native export of that recording runs.
//
// Each figure is the median of TAVLET_BENCH_ROUNDS rounds (default 3), printed
// with its goal. With TAVLET_BASELINE_EXECUTABLE set, that program runs each
// round right after this one and the ratio of the medians is printed.
// TAVLET_BENCH_CPUS pins the program (taskset -c, e.g. "4-7"); the machine's
// load average is printed at the start and the end. TAVLET_BENCH_BUSY ("0,1":
// quiet, then one busy loop on each CPU of TAVLET_BENCH_CPUS, or on every CPU
// when unpinned) runs each round at each of those loads in turn, as other
// programs on a user's desktop would load it, and prints the figures of each
// load apart with the load average at each round's start. Needs DISPLAY; uses
// the PulseAudio server of the environment when there is one.
//
// More sections: every bench/editor/sections/*.mjs is loaded and run after
// the built-in ones. It exports default { name, async run(bench) } where
// `bench` offers { executable, baseline, rounds, workDir, startProgram,
// openSession, makeSession, measureCores, median, report, sleep, busy,
// busyText, underLoad }, and `report(label, values, unit, goal)` prints a
// median with its goal (see sections/README.md). TAVLET_BENCH_ONLY=<section file> runs that section
// alone, without the built-in figures; TAVLET_BENCH_ONLY=builtin runs the
// built-in figures alone.
//
//   node bench/editor/editor_bench.mjs [path/to/tavlet]
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { busyLevels, busyLoops, busyText } from '../lib/busy.mjs';
import { settle, sleep, smoke, startProgram as startBenchProgram } from '../lib/program.mjs';
import { playOnce } from './play.mjs';

const benchDir = dirname(fileURLToPath(import.meta.url));
const sourceDir = resolve(benchDir, '../..');

const executable = resolve(process.argv[2] ?? process.env.TAVLET_EXECUTABLE ?? join(sourceDir, 'build/tavlet'));
const baseline = process.env.TAVLET_BASELINE_EXECUTABLE ? resolve(process.env.TAVLET_BASELINE_EXECUTABLE) : null;
const rounds = Number(process.env.TAVLET_BENCH_ROUNDS ?? 3);
const cpus = process.env.TAVLET_BENCH_CPUS ?? '';
const idleSeconds = Number(process.env.TAVLET_BENCH_IDLE_SECONDS ?? 10);
const onlyBuiltIn = process.env.TAVLET_BENCH_ONLY === 'builtin';
const only = onlyBuiltIn ? '' : (process.env.TAVLET_BENCH_ONLY ?? '');
// TAVLET_BENCH_SMOKE=1: the suite's smoke run, on a few seconds of recording,
// a second of each play and the sections' smallest projects; no figure means
// anything then.
const playSeconds = smoke ? 1 : 6;
const busy = smoke ? [0] : busyLevels(process.env.TAVLET_BENCH_BUSY ?? '0');
const RECORDING_SECONDS = smoke ? 4 : 20;

const GOALS = {
  idleCores: { text: '<= 0.05 cores', met: (v) => v <= 0.05 },
  fps: { text: '>= 50 fps', met: (v) => v >= 50 },
  spaceMs: { text: '<= 150 ms', met: (v) => v <= 150 },
  exportCores: { text: 'progress only, <= 0.05 cores', met: (v) => v <= 0.05 },
};

// Backgrounds played: the inspector's category tab and preset button.
const BACKGROUNDS = [
  { label: 'wallpaper (Amber Satin)', tab: null, preset: null },
  { label: 'linear gradient (Sequoia Sunset)', tab: 'Modern', preset: 'Sequoia Sunset' },
  { label: 'radial mesh (Signature Mesh)', tab: 'Mesh', preset: 'Signature Mesh' },
  { label: 'solid (Matte Solid)', tab: 'Dark', preset: 'Matte Solid' },
];

const step = (text) => process.stderr.write(`[editor bench] ${text}\n`);
const median = (values) => {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// ---- CPU of the program and its web processes --------------------------------

const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;

function readStat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const close = text.lastIndexOf(')');
    const comm = text.slice(text.indexOf('(') + 1, close);
    const fields = text.slice(close + 2).split(' ');
    // Fields after the name: state(0) ppid(1) ... utime(11) stime(12).
    return { pid, comm, ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
  } catch {
    return null;
  }
}

/** The program and every QtWebEngineProcess below it (the name is cut to 15 characters in /proc). */
function programProcesses(rootPid, { webOnly = false } = {}) {
  const all = readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map((name) => readStat(Number(name))).filter(Boolean);
  const children = new Map();
  for (const p of all) {
    if (!children.has(p.ppid)) children.set(p.ppid, []);
    children.get(p.ppid).push(p);
  }
  const found = [];
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      if (child.comm.startsWith('QtWebEngineProc')) found.push(child);
      walk(child.pid);
    }
  };
  const root = all.find((p) => p.pid === rootPid);
  if (root && !webOnly) found.push(root);
  walk(rootPid);
  return found;
}

function ticksOf(rootPid, options) {
  return new Map(programProcesses(rootPid, options).map((p) => [p.pid, p.ticks]));
}

/** Cores used over `seconds` (CPU seconds per second), while `during` runs when given. */
async function measureCores(rootPid, seconds, options = {}) {
  const before = ticksOf(rootPid, options);
  const started = performance.now();
  if (options.during) await options.during();
  else await sleep(seconds * 1000);
  const elapsed = (performance.now() - started) / 1000;
  const after = ticksOf(rootPid, options);
  let ticks = 0;
  for (const [pid, t] of after) ticks += t - (before.get(pid) ?? 0);
  return { cores: ticks / CLOCK_TICKS / elapsed, cpuSeconds: ticks / CLOCK_TICKS, seconds: elapsed };
}

// ---- The recording -----------------------------------------------------------

/** A tracking file: the cursor sweeping across the screen, and a click every 4 s from 1 s on. */
function trackingText(durationMs) {
  const events = [];
  for (let t = 0; t <= durationMs; t += 50) {
    const x = 0.5 + 0.35 * Math.sin(t / 1700);
    const y = 0.5 + 0.3 * Math.cos(t / 2300);
    events.push({ timestamp_ms: t, event_type: { type: 'mouse_move', x: Math.round(x * 1920), y: Math.round(y * 1080), x_ratio: x, y_ratio: y, cursor_type: 'arrow' } });
    if (t % 4000 === 1000) {
      events.push({
        timestamp_ms: t,
        event_type: { type: 'click', button: 'left', action: 'press', x: Math.round(x * 1920), y: Math.round(y * 1080), x_ratio: x, y_ratio: y, zoom_trigger: true, zoom_factor: 1.6, cursor_type: 'arrow' },
      });
    }
  }
  return JSON.stringify(events, null, 2);
}

/** A session folder holding a 1080p30 recording with sound and its input events. */
function makeSession(folder, seconds = RECORDING_SECONDS) {
  mkdirSync(folder, { recursive: true });
  execFileSync('ffmpeg', ['-v', 'error', '-y',
    '-f', 'lavfi', '-i', `testsrc2=s=1920x1080:r=30:d=${seconds}`,
    '-f', 'lavfi', '-i', `sine=f=440:d=${seconds}`,
    '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
    join(folder, 'muxed_screen.mp4')]);
  writeFileSync(join(folder, 'tracking_events.json'), trackingText(seconds * 1000));
  return folder;
}

// ---- The program -------------------------------------------------------------

/** Starts `program` with its own data folder under `home`; resolves once the main page is up. */
const startProgram = (program, home) => startBenchProgram({ executable: program, home, cpus });

/** Opens the session named `name` from the projects library; resolves in edit mode. */
async function openSession(main, name) {
  await main.click('#open-projects-library-btn');
  await main.getByText(name).first().click({ timeout: 30_000 });
  await main.waitForSelector('[data-testid=timeline-ruler]', { timeout: 30_000 });
  await main.waitForFunction(() => {
    const video = document.querySelector('video[data-scene-id]');
    return video && video.readyState >= 2;
  }, null, { timeout: 30_000 });
}

/** Two zooms (Smart Zoom: 6 s from 3 s before the playhead), at 1-7 s and 11-17 s; none stays selected. */
async function addZooms(main) {
  const ruler = await main.locator('[data-testid=timeline-ruler]').boundingBox();
  for (const at of [0.2, 0.7]) {
    await main.mouse.click(ruler.x + ruler.width * at, ruler.y + ruler.height / 2);
    await main.getByRole('button', { name: 'Smart Zoom' }).click();
  }
  await main.keyboard.press('Escape');
}

async function chooseBackground(main, background) {
  if (!background.tab) return;
  await main.getByRole('tab', { name: background.tab }).click();
  await main.getByRole('button', { name: background.preset, exact: true }).click();
}

/** Seeks to the start with a press on the ruler's left end; leaves the focus on no control. */
async function rewind(main) {
  const ruler = main.locator('[data-testid=timeline-ruler]');
  const box = await ruler.boundingBox();
  await main.mouse.click(box.x + 1, box.y + box.height / 2);
  await main.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
}

/** The web processes' cores while the open recording exports natively (no dialog: the request goes straight to the page's handler). */
async function exportCores(main, pid, sessionDir, workDir) {
  const outputPath = join(workDir, `export-${Date.now()}.mp4`);
  const finished = main.evaluate(() => new Promise((r) => window.addEventListener('offline-export-finished', (e) => r(e.detail), { once: true })));
  const measured = await measureCores(pid, 0, {
    webOnly: true,
    during: async () => {
      await main.evaluate(({ sessionDir: dir, outputPath: out, outMs }) => window.dispatchEvent(new CustomEvent('start-offline-export', {
        detail: { fps: 30, resolution: '1080p', inTimeMs: 0, outTimeMs: outMs, outputPath: out, inputAudioPath: '', sessionDir: dir, enhanceAudio: false, noiseReduction: 0, volumeBoost: 50, requestId: `bench-${Date.now()}` },
      })), { sessionDir, outputPath, outMs: RECORDING_SECONDS * 1000 });
      const detail = await finished;
      if (detail?.error) throw new Error(`export failed: ${detail.error}`);
    },
  });
  rmSync(outputPath, { force: true });
  return measured;
}

// ---- Reporting ---------------------------------------------------------------

const results = [];

function report(label, byProgram, unit, goal) {
  const value = median(byProgram.program ?? []);
  const parts = [`${label}: ${Number.isFinite(value) ? value.toFixed(unit === 'cores' ? 3 : 1) : 'n/a'} ${unit}`];
  if (goal) parts.push(`(goal ${goal.text}: ${Number.isFinite(value) && goal.met(value) ? 'met' : 'NOT met'})`);
  if (byProgram.baseline) {
    const base = median(byProgram.baseline);
    parts.push(`| baseline ${Number.isFinite(base) ? base.toFixed(unit === 'cores' ? 3 : 1) : 'n/a'} ${unit}`);
    if (Number.isFinite(base) && base !== 0 && Number.isFinite(value)) parts.push(`ratio ${(value / base).toFixed(2)}`);
  }
  const samples = Object.entries(byProgram).map(([name, v]) => `${name} [${v.map((x) => (Number.isFinite(x) ? x.toFixed(unit === 'cores' ? 3 : 1) : '-')).join(', ')}]`);
  console.log(`${parts.join(' ')}   ${samples.join(' ')}`);
  results.push({ label, value, unit });
}

/**
 * Runs `work` with `perCpu` busy loops on each of the bench's CPUs (none for
 * 0); resolves its result and the load average at its start.
 */
async function underLoad(perCpu, work) {
  const stop = perCpu > 0 ? busyLoops(perCpu, cpus) : () => {};
  // The loops show in the one-minute average only slowly: it is read as they start.
  const load = loadavg()[0];
  try {
    return { result: await work(), load };
  } finally {
    stop();
  }
}

function collect(store, key, program, value) {
  store[key] ??= {};
  (store[key][program] ??= []).push(value);
}

// ---- Rounds ------------------------------------------------------------------

async function round(name, program, workDir, sessionName, store) {
  const home = join(workDir, `home-${name}`);
  const app = await startProgram(program, home);
  try {
    // Record mode, as the program starts: nothing open, nothing moves.
    await settle(5000);
    step(`${name}: idle in record mode`);
    collect(store, 'idle record', name, (await measureCores(app.pid, idleSeconds)).cores);

    // Edit mode with no project open.
    await app.main.click('#tab-edit');
    await app.main.mouse.move(1, 1);
    await settle(2000);
    step(`${name}: idle in edit mode without a project`);
    collect(store, 'idle empty', name, (await measureCores(app.pid, idleSeconds)).cores);

    step(`${name}: opening the recording`);
    await openSession(app.main, sessionName);
    await addZooms(app.main);
    await settle(5000);
    step(`${name}: idle in edit mode`);
    collect(store, 'idle edit', name, (await measureCores(app.pid, idleSeconds)).cores);
    // The same with both audio sources off, which stills the toolbar's level meter.
    const toggles = ['#mic-toggle-btn', '#system-audio-toggle-btn'];
    for (const toggle of toggles) await app.main.click(toggle);
    await app.main.mouse.move(1, 1);
    await settle(2000);
    collect(store, 'idle edit quiet', name, (await measureCores(app.pid, idleSeconds)).cores);
    for (const toggle of toggles) await app.main.click(toggle);

    for (const background of BACKGROUNDS) {
      step(`${name}: playing with ${background.label}`);
      await chooseBackground(app.main, background);
      await rewind(app.main);
      await settle(1500);
      const play = await playOnce(app.main, playSeconds);
      step(`${name}:   ${JSON.stringify(play)}`);
      collect(store, `fps ${background.label}`, name, play.fps);
      collect(store, `video fps ${background.label}`, name, play.videoFps);
      collect(store, 'space clock', name, play.clockMs ?? NaN);
      collect(store, 'space picture', name, play.pictureMs ?? NaN);
    }

    await rewind(app.main);
    await settle(1500);
    step(`${name}: exporting`);
    const sessionDir = join(home, 'Videos', 'Tavlet', sessionName);
    const exported = await exportCores(app.main, app.pid, sessionDir, workDir);
    collect(store, 'export web cores', name, exported.cores);
    collect(store, 'export seconds', name, exported.seconds);
  } finally {
    await app.stop();
  }
}

function prepareHome(workDir, name, sessionName, recording) {
  const home = join(workDir, `home-${name}`);
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  const session = join(home, 'Videos', 'Tavlet', sessionName);
  rmSync(session, { recursive: true, force: true });
  mkdirSync(session, { recursive: true });
  for (const file of ['muxed_screen.mp4', 'tracking_events.json']) {
    writeFileSync(join(session, file), readFileSync(join(recording, file)));
  }
  rmSync(join(home, 'data'), { recursive: true, force: true });
}

async function main() {
  if (!process.env.DISPLAY) throw new Error('the editor bench needs an X display (DISPLAY)');
  const workDir = mkdtempSync(join(tmpdir(), 'tavlet-editor-bench-'));
  const programs = baseline ? [['program', executable], ['baseline', baseline]] : [['program', executable]];
  const sessionName = 'Bench_Session';
  console.log(`editor bench: ${executable}${baseline ? ` against ${baseline}` : ''}, ${rounds} rounds, ` +
              `${cpus ? `pinned to CPUs ${cpus}` : 'not pinned'}, load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  try {
    const recording = only ? null : makeSession(join(workDir, 'recording'));
    const stores = new Map(busy.map((level) => [level, { loads: [] }]));
    for (let i = 0; i < (only ? 0 : rounds); ++i) {
      for (const level of busy) {
        const store = stores.get(level);
        for (const [name, program] of programs) {
          prepareHome(workDir, name, sessionName, recording);
          const { load } = await underLoad(level, () => round(name, program, workDir, sessionName, store));
          store.loads.push(load);
          console.log(`round ${i + 1} ${name}, ${busyText(level)}, done (load ${load.toFixed(2)} at its start, ${loadavg()[0].toFixed(2)} now)`);
        }
      }
    }
    for (const [level, store] of only ? [] : stores) {
      console.log(`\n${busyText(level)}; load average at each round's start ${store.loads.map((l) => l.toFixed(1)).join(', ')}`);
      report('idle, record mode (nothing open)', store['idle record'], 'cores', GOALS.idleCores);
      report('idle, edit mode without a project', store['idle empty'], 'cores', GOALS.idleCores);
      report('idle, edit mode (recording open, paused)', store['idle edit'], 'cores', GOALS.idleCores);
      report('idle, edit mode, both audio sources off (level meter still)', store['idle edit quiet'], 'cores', GOALS.idleCores);
      for (const background of BACKGROUNDS) {
        report(`playback, ${background.label}: frames drawn`, store[`fps ${background.label}`], 'fps', GOALS.fps);
        report(`playback, ${background.label}: video pictures`, store[`video fps ${background.label}`], 'fps');
      }
      report('Space to the first frame with the clock moving', store['space clock'], 'ms', GOALS.spaceMs);
      report('Space to the first frame drawn with a new video picture', store['space picture'], 'ms', GOALS.spaceMs);
      report(`export of ${RECORDING_SECONDS} s: web processes`, store['export web cores'], 'cores', GOALS.exportCores);
      report(`export of ${RECORDING_SECONDS} s: wall time`, store['export seconds'], 's');
    }

    const sectionsDir = join(benchDir, 'sections');
    let sectionFiles = [];
    try {
      if (!onlyBuiltIn) sectionFiles = readdirSync(sectionsDir).filter((f) => f.endsWith('.mjs') && (!only || f === only)).sort();
    } catch {}
    for (const file of sectionFiles) {
      const section = (await import(pathToFileURL(join(sectionsDir, file)).href)).default;
      console.log(`\n${section.name}`);
      await section.run({
        executable, baseline, rounds, smoke, workDir, startProgram, openSession, makeSession, measureCores, median, report, sleep, busy, busyText, underLoad,
      });
    }
    console.log(`\nload average at the end ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  } finally {
    rmSync(workDir, { recursive: true, force: true });
  }
}

await main();

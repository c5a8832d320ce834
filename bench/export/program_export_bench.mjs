// The offline export as the program runs it, against the bare pipe of its own
// two FFmpeg commands. The real program is started (pinned with everything it
// starts, when a configuration names cores), a synthetic 1080p30 session with
// sound is placed in its projects folder, and `start_offline_export` is
// invoked from the main page as the export dialog does, with the look of
// export_bench: a gradient, padding, a rounded card, a shadow, five zoom
// keyframes, a cursor path and fifty clicks. Beside it runs a take as users
// make and export it: a 1080p60 screen (a scrolling page and a small video)
// with microphone and system audio WAVs and 60 Hz pointer events with clicks,
// exported as the dialog sends it (enhanced sound, the default look), once at
// 60 fps and once at 30. The decoder and encoder commands are read from the
// program's FFmpeg children during a first, untimed export; the bare pipe is
// then the shell running one into the other, pinned the same way. Export and
// pipe run in turn (A, B, A, B ...), first on all cores, then on two.
//
// Each run's wall time is from the call to the answer (the pipe: from its
// start to its end). Beside it stand the CPU seconds of the run: for the
// export, the program's own threads, its reaped FFmpeg children and its web
// processes; for the pipe, both FFmpeg processes. On a machine shared with
// other work the wall times wander, the CPU times much less. The ratios pair
// each export with the pipe run beside it; their medians are printed, and the
// load average at the start and the end.
//
//   node bench/export/program_export_bench.mjs [path/to/tavlet]
//   TAVLET_BENCH_SECONDS=20 TAVLET_BENCH_ROUNDS=5 TAVLET_BENCH_CPUS=2,3 node bench/export/program_export_bench.mjs
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, existsSync, linkSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus as machineCpus, loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { sleep, smoke, startProgram } from '../lib/program.mjs';

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const executable = resolve(process.argv[2] ?? process.env.TAVLET_EXECUTABLE ?? join(sourceDir, 'build/tavlet'));
const positive = (text, fallback) => (Number(text) >= 1 ? Math.floor(Number(text)) : fallback);
const SECONDS = positive(process.env.TAVLET_BENCH_SECONDS, 20);
const ROUNDS = positive(process.env.TAVLET_BENCH_ROUNDS, 5);
const TWO_CORES = process.env.TAVLET_BENCH_CPUS || '0,1';
const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;

const step = (text) => process.stderr.write(`[program export bench] ${text}\n`);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const load = () => loadavg().map((v) => v.toFixed(1)).join(' ');

/** The bench's look on a 1080p30 source (shared with export_bench's folder of the same length). */
function benchLookCase() {
  const dir = join(tmpdir(), `tavlet_export_bench_${SECONDS}s`);
  const video = join(dir, 'raw_screen.mp4');
  if (!existsSync(join(dir, 'made'))) {
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    step(`making a ${SECONDS} s 1080p30 source (once)`);
    execFileSync('ffmpeg', ['-y', '-v', 'error', '-f', 'lavfi', '-i', `testsrc2=s=1920x1080:r=30:d=${SECONDS}`, '-f', 'lavfi',
      '-i', `sine=f=440:d=${SECONDS}`, '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac',
      '-shortest', video]);
    writeFileSync(join(dir, 'made'), '');
  }
  return { key: 'look', name: '30 fps, the bench\'s look', fps: 30, files: { 'raw_screen.mp4': video }, config: benchLookConfig };
}

/** The export request of the bench's look, as export_bench builds it. */
function benchLookConfig(session, output) {
  const ms = SECONDS * 1000;
  const zoom_keyframes = [];
  for (let i = 0; i < 5; i++) {
    const start = (ms * i) / 5;
    zoom_keyframes.push({ start_ms: start, end_ms: start + ms / 10, target_x: 0.3 + 0.1 * i, target_y: 0.4, target_scale: 1.8 });
  }
  const mouse_samples = [];
  for (let t = 0; t < ms; t += 33) {
    const f = t / ms;
    mouse_samples.push({ timestamp_ms: t, x: 0.1 + 0.8 * f, y: 0.5 + 0.3 * Math.sin(f * 20), is_click: false });
  }
  for (let i = 0; i < 50; i++) mouse_samples.push({ timestamp_ms: (ms * (i + 0.5)) / 50, x: 0.5, y: 0.5, is_click: true, click_type: 'left' });
  mouse_samples.sort((a, b) => a.timestamp_ms - b.timestamp_ms);
  return {
    session_dir: session, input_audio_path: '', output_path: output, resolution: '1080p', fps: 30,
    in_time_ms: 0, out_time_ms: ms, enhance_audio: false, bg_type: 'gradient', padding: 48, border_radius: 24, shadow_blur: 40,
    zoom_keyframes, mouse_samples,
  };
}

/**
 * A take as a recording leaves it: a 1080p60 screen video without sound, the
 * microphone and system audio as 48 kHz WAVs (made once per length), exported
 * at `fps`. The screen is a desktop's kind of picture: a page of sharp text
 * scrolling on a flat background, a small video playing beside it. A test
 * pattern moving over the whole frame costs the encoder several times as
 * much and hides what the program adds per frame.
 */
function userTakeCase(fps) {
  const dir = join(tmpdir(), `tavlet_export_bench_desktop60_${SECONDS}s`);
  const files = { 'raw_screen.mp4': join(dir, 'raw_screen.mp4'), 'mic_track.wav': join(dir, 'mic_track.wav'),
    'system_audio_track.wav': join(dir, 'system_audio_track.wav') };
  if (!existsSync(join(dir, 'made'))) {
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    step(`making a ${SECONDS} s 1080p60 take with microphone and system audio (once)`);
    // The page is this file's own text; FFmpeg runs in the folder, so the filter names it plainly.
    copyFileSync(fileURLToPath(import.meta.url), join(dir, 'page.txt'));
    execFileSync('ffmpeg', ['-y', '-v', 'error', '-f', 'lavfi', '-i', `color=c=0xf4f5f7:s=1920x1080:r=60:d=${SECONDS}`,
      '-f', 'lavfi', '-i', `testsrc2=s=640x360:r=60:d=${SECONDS}`, '-filter_complex',
      '[0]drawtext=textfile=page.txt:expansion=none:fontcolor=0x1f2937:fontsize=18:line_spacing=6:x=40:y=40-mod(t*40\\,400)[page];'
        + '[page][1]overlay=x=1200+100*sin(t):y=560[v]',
      '-map', '[v]', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', 'raw_screen.mp4'], { cwd: dir });
    // A voice-like tone over a little noise, and a second tone for the system's sound.
    execFileSync('ffmpeg', ['-y', '-v', 'error', '-f', 'lavfi', '-i',
      `aevalsrc=0.3*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*3*t))+0.02*(random(0)-0.5):s=48000:d=${SECONDS}`,
      '-ac', '2', '-c:a', 'pcm_s16le', files['mic_track.wav']]);
    execFileSync('ffmpeg', ['-y', '-v', 'error', '-f', 'lavfi', '-i', `sine=f=550:r=48000:d=${SECONDS}`,
      '-ac', '2', '-c:a', 'pcm_s16le', files['system_audio_track.wav']]);
    writeFileSync(join(dir, 'made'), '');
  }
  return { key: `take${fps}`, name: `${fps} fps, a 60 fps take with microphone and system audio, enhanced sound, the default look`,
    fps, files, config: (session, output) => userTakeConfig(session, output, fps) };
}

/**
 * The request the export dialog sends for that take with the default look
 * (absent look settings are filled in by the program as by the dialog) at
 * `fps`: enhanced sound, the pointer's 60 Hz path with a click every 600 ms.
 */
function userTakeConfig(session, output, fps) {
  const ms = SECONDS * 1000;
  const motion_events = [];
  for (let t = 0; t < ms; t += 1000 / 60) {
    const f = t / ms;
    motion_events.push({ timestamp_ms: Math.round(t), x: 0.1 + 0.8 * f, y: 0.5 + 0.3 * Math.sin(f * 20), click: null, key: false, shortcut: null });
  }
  for (let t = 300; t < ms; t += 600) {
    motion_events.push({ timestamp_ms: t, x: null, y: null, click: 'press', key: false, shortcut: null });
    motion_events.push({ timestamp_ms: t + 80, x: null, y: null, click: 'release', key: false, shortcut: null });
  }
  motion_events.sort((a, b) => a.timestamp_ms - b.timestamp_ms);
  return {
    session_dir: session, input_audio_path: '', output_path: output, resolution: '1080p', fps,
    in_time_ms: 0, out_time_ms: ms, enhance_audio: true, noise_reduction: 50, volume_boost: 50, mouse_samples: [],
    zoom_keyframes: [], cuts: [], bg_type: 'silk_amber', background_gradient: '', solid_color: '#0f172a',
    custom_gradient_colors: null, padding: 40, border_radius: 24, shadow_blur: 30, cursor_style: 'mac', cursor_size: 100,
    click_effect_enabled: true, click_effect_style: 'ripple', click_effect_color: '#f59e0b', click_effect_size: 54,
    click_effect_duration_ms: 480, aspect_ratio: '16:9', show_keystrokes: false, motion_events,
  };
}

/** Parent pid and CPU ticks (own; reaped children) of every process, from /proc. */
function processTable() {
  const table = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const f = stat.slice(close + 2).split(' ');
      table.set(Number(name), { comm: stat.slice(stat.indexOf('(') + 1, close), ppid: Number(f[1]),
        own: Number(f[11]) + Number(f[12]), reaped: Number(f[13]) + Number(f[14]) });
    } catch {}
  }
  return table;
}

/**
 * CPU seconds so far of the program's own threads, of its reaped children
 * (FFmpeg, ffprobe) and of its other live descendants (the web processes).
 */
function programCpuSeconds(pid) {
  const table = processTable();
  const root = table.get(pid);
  if (!root) return { own: NaN, children: NaN, web: NaN };
  let web = 0;
  const found = [pid];
  for (let i = 0; i < found.length; i++) {
    for (const [child, p] of table) {
      if (p.ppid !== found[i]) continue;
      found.push(child);
      if (p.comm !== 'ffmpeg' && p.comm !== 'ffprobe') web += p.own + p.reaped;
    }
  }
  return { own: root.own / CLOCK_TICKS, children: root.reaped / CLOCK_TICKS, web: web / CLOCK_TICKS };
}
const cpuSince = (before, after) => ({
  own: after.own - before.own, children: after.children - before.children, web: after.web - before.web,
  get total() { return this.own + this.children + this.web; },
});

/** The argument vectors of the program's FFmpeg children while `running` is pending. */
async function watchFfmpegChildren(pid, running) {
  const seen = new Map();
  let done = false;
  running.finally(() => { done = true; });
  while (!done) {
    for (const [child, p] of processTable()) {
      if (p.ppid !== pid || p.comm !== 'ffmpeg' || seen.has(child)) continue;
      try {
        const args = readFileSync(`/proc/${child}/cmdline`, 'utf8').split('\0').slice(0, -1);
        if (args.length > 1) seen.set(child, args);
      } catch {}
    }
    await sleep(20);
  }
  const all = [...seen.values()];
  // The encoder reads the composed frames from its input; the decoder writes
  // raw frames to its output (the encoder trials write to a null output).
  const reads = (a) => a.some((v, i) => v === '-i' && a[i + 1] === '-');
  const encoder = all.find(reads);
  const decoder = all.find((a) => !reads(a) && a.at(-1) === '-' && a.includes('rawvideo'));
  if (!decoder || !encoder) throw new Error('the export\'s FFmpeg commands were not seen');
  return { decoder, encoder };
}

async function exportOnce(main, config) {
  return main.evaluate((c) => window.__TAVLET_IPC__.invoke('start_offline_export', { config: c }), config);
}

const quoted = (arg) => `'${arg.replaceAll("'", "'\\''")}'`;

/** One bare pipe run: wall seconds and the CPU seconds of both FFmpeg processes (the shell's `times`). */
function pipeOnce(prefix, decoder, encoder) {
  const line = `${decoder.map(quoted).join(' ')} | ${encoder.map(quoted).join(' ')}; status=$?; times; exit $status`;
  return new Promise((resolvePipe, reject) => {
    const started = performance.now();
    const child = spawn(prefix[0] ?? '/bin/sh', [...prefix.slice(1), ...(prefix.length ? ['/bin/sh'] : []), '-c', line],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => {
      const wall = (performance.now() - started) / 1000;
      if (code !== 0) return reject(new Error(`the bare pipe failed (${code}): ${err.slice(-2000)}`));
      // The second line of `times` holds the children's user and system times, "XmY.YYs".
      const children = out.trim().split('\n').at(-1).split(/\s+/).map((t) => {
        const m = /^(\d+)m([\d.]+)s$/.exec(t);
        return m ? Number(m[1]) * 60 + Number(m[2]) : NaN;
      });
      resolvePipe({ wall, cpu: children[0] + children[1] });
    });
  });
}

async function runConfiguration(name, cores, take) {
  const home = mkdtempSync(join(tmpdir(), 'tavlet-program-export-bench-'));
  try {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
    const session = join(home, 'Videos', 'Tavlet', 'Export_Bench');
    mkdirSync(session, { recursive: true });
    for (const [file, from] of Object.entries(take.files)) {
      try {
        linkSync(from, join(session, file));
      } catch {
        copyFileSync(from, join(session, file));
      }
    }
    const output = join(home, 'export.mp4');
    const pipeOutput = join(home, 'pipe.mp4');
    const config = take.config(session, output);
    const app = await startProgram({ executable, home, cpus: cores, killAfterMs: 8000 });
    try {
      const first = exportOnce(app.main, config);
      const { decoder, encoder } = await watchFfmpegChildren(app.pid, first);
      await first;
      const bareEncoder = [...encoder.slice(0, -1), pipeOutput];
      const prefix = cores ? ['taskset', '-c', cores] : [];
      const rows = [];
      for (let round = 1; round <= ROUNDS; round++) {
        rmSync(output, { force: true });
        const cpu0 = programCpuSeconds(app.pid);
        const t0 = performance.now();
        await exportOnce(app.main, config);
        const used = cpuSince(cpu0, programCpuSeconds(app.pid));
        const e = { wall: (performance.now() - t0) / 1000, cpu: used.total };
        const p = await pipeOnce(prefix, decoder, bareEncoder);
        rows.push({ e, p, used });
        console.log(`  ${name}, ${take.key}, round ${round}: export ${e.wall.toFixed(2)} s, bare pipe ${p.wall.toFixed(2)} s, ratio ${(e.wall / p.wall).toFixed(3)}; `
          + `CPU export ${e.cpu.toFixed(1)} s (program ${used.own.toFixed(1)} s, FFmpeg ${used.children.toFixed(1)} s, `
          + `web processes ${used.web.toFixed(1)} s), pipe ${p.cpu.toFixed(1)} s, ratio ${(e.cpu / p.cpu).toFixed(3)}; load ${load()}`);
      }
      const frames = SECONDS * take.fps;
      const wall = median(rows.map((r) => r.e.wall)), pipe = median(rows.map((r) => r.p.wall));
      const extra = median(rows.map((r) => r.e.cpu - r.p.cpu));
      return `${name}, ${take.name}: export ${wall.toFixed(2)} s (${(SECONDS / wall).toFixed(2)}x real time), bare pipe ${pipe.toFixed(2)} s `
        + `(${(SECONDS / pipe).toFixed(2)}x real time), export / pipe ${median(rows.map((r) => r.e.wall / r.p.wall)).toFixed(3)}; `
        + `CPU export / pipe ${median(rows.map((r) => r.e.cpu / r.p.cpu)).toFixed(3)}, the export's CPU beyond the pipe's `
        + `${((extra * 1000) / frames).toFixed(1)} ms per frame (the program's own threads `
        + `${((median(rows.map((r) => r.used.own)) * 1000) / frames).toFixed(1)} ms, the web processes `
        + `${((median(rows.map((r) => r.used.web)) * 1000) / frames).toFixed(1)} ms); load ${load()}`;
    } finally {
      await app.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

// TAVLET_BENCH_CASES (look, take60, take30; all by default) picks the cases.
const wanted = (process.env.TAVLET_BENCH_CASES ?? 'look,take60,take30').split(',');
const makers = { look: benchLookCase, take60: () => userTakeCase(60), take30: () => userTakeCase(30) };
const unknown = wanted.filter((key) => !makers[key]);
if (unknown.length) throw new Error(`unknown case(s) ${unknown.join(', ')}: use ${Object.keys(makers).join(', ')}`);
const takes = wanted.map((key) => makers[key]());
console.log(`${SECONDS} s sources; ${ROUNDS} rounds per configuration; the program ${executable}; load ${load()}`);
// The suite's smoke run (TAVLET_BENCH_SMOKE=1) leaves out the two-core run: the same code on fewer cores.
// TAVLET_BENCH_TWO_ONLY=1 leaves out the run on all cores, whose load would
// reach benches running beside this one on other cores.
const allCores = [`all ${machineCpus().length} cores`, ''], twoCores = [`2 cores (${TWO_CORES})`, TWO_CORES];
const configurations = smoke ? [allCores] : process.env.TAVLET_BENCH_TWO_ONLY === '1' ? [twoCores] : [allCores, twoCores];
for (const [name, cores] of configurations) {
  const lines = [];
  for (const take of takes) lines.push(await runConfiguration(name, cores, take));
  for (const line of lines) console.log(line);
}
console.log(`load at the end ${load()}`);

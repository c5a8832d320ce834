// Hour-long recordings in the real program, driven over its remote-debugging
// port. A 60-minute session (1080p30 screen of low complexity, microphone and
// system WAVs, 217,508 tracking events: 60 Hz pointer moves with clicks and
// key presses) is made once (bench/long/session.mjs) and then:
//
// - opened from the projects library (before and after the program wrote its
//   document) and as right after a recording ("recording-stopped"), timed to
//   the preview's first frame, each library open checked for every tracking
//   event the page says it restored, with the window thread's longest stretch
//   of work from the press to the events (followed with strace) and the
//   time the program took to pack the tracking file for the page (its log);
// - cut and undone at the playhead, each timed to the repaint that shows it;
// - weighed: the proportional memory (PSS) of the program and its web
//   processes after opening and after ten edits, and again once the web
//   engine has let go of its purgeable caches;
// - saved: the document's size on disk, the page's own time for one
//   autosave (its main-thread task time beyond idle, fired once the edit's
//   own repaint and the preview's settling are over) and the time from the
//   autosave's start to the file renamed on disk;
// - trimmed: Trim Silence over the whole hour, and the smart trim of a
//   200-minute session whose sound is only in an MP4 (past three hours);
// - recorded for real (1, 5 and 20 minutes with microphone and system audio
//   through the environment's PulseAudio), timed from the stop key to the
//   editor's first frame of the session, and from the stop key to the mixed
//   video that follows.
//
// Each figure is printed with its goal. TAVLET_BENCH_ROUNDS (default 3) opens
// and edits; TAVLET_BENCH_RECORD_MINUTES (default "1,5,20");
// TAVLET_BENCH_SKIP ("record", "trim", "trim3h"); TAVLET_BENCH_CPUS pins the program
// (taskset -c); TAVLET_BENCH_CACHE keeps the made sessions (default in the
// temporary folder); TAVLET_BENCH_TRACKING_MINUTES gives the session a
// tracking file of that length in place of its own (480 opens eight hours of
// events over the hour's media); TAVLET_BENCH_STAGES=1 prints, for each
// recording, the program's and the page's log lines from the stop key to the
// first frame, each at its time after the stop (where the stop's seconds go),
// and for each open the page's lines (from the library the program's too)
// from its start to its first frame.
// The recordings: TAVLET_BENCH_RECORD_ROUNDS (default 1) of each length;
// TAVLET_BENCH_RECORD_BUSY ("0,2": quiet, then two busy loops on each CPU
// of TAVLET_BENCH_CPUS, or on every CPU when unpinned) loads the cores
// during the take, its stop and its mix; TAVLET_BENCH_BEFORE names a second
// executable whose rounds and recordings interleave with this one's (which
// goes first alternates from round to round), each figure printed for both.
// The load average at each round's start and at each stop is printed beside
// its figures.
// Needs DISPLAY, xdotool, FFmpeg and, for the recordings,
// a PulseAudio server.
//
//   node bench/long/long_bench.mjs [path/to/tavlet]
import { execFileSync } from 'node:child_process';
import { existsSync, linkSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { busyLevels, busyLoops } from '../lib/busy.mjs';
import { keySender } from '../lib/key_sender.mjs';
import { settle, sleep, startProgram as startBenchProgram } from '../lib/program.mjs';
import { windowMeter } from '../lib/window_meter.mjs';
import { cut, cutThenUndo, firstFrameAt, pressRuler } from './page_probes.mjs';
import { cachedSession, writeTracking } from './session.mjs';

const benchDir = dirname(fileURLToPath(import.meta.url));
const sourceDir = resolve(benchDir, '../..');

const executable = resolve(process.argv[2] ?? process.env.TAVLET_EXECUTABLE ?? join(sourceDir, 'build/tavlet'));
const rounds = Number(process.env.TAVLET_BENCH_ROUNDS ?? 3);
const cpus = process.env.TAVLET_BENCH_CPUS ?? '';
const recordMinutes = (process.env.TAVLET_BENCH_RECORD_MINUTES ?? '1,5,20').split(',').map(Number).filter((m) => m > 0);
const recordRounds = Number(process.env.TAVLET_BENCH_RECORD_ROUNDS ?? 1);
const recordBusy = busyLevels(process.env.TAVLET_BENCH_RECORD_BUSY ?? '0');
const before = process.env.TAVLET_BENCH_BEFORE ? resolve(process.env.TAVLET_BENCH_BEFORE) : null;
const skip = new Set((process.env.TAVLET_BENCH_SKIP ?? '').split(',').filter(Boolean));
const stages = process.env.TAVLET_BENCH_STAGES === '1';
const cacheDir = process.env.TAVLET_BENCH_CACHE ?? join(tmpdir(), 'tavlet-long-bench-cache');
const MINUTES = Number(process.env.TAVLET_BENCH_MINUTES ?? 60);
// Tracking events of another length over the same media (480: the eight-hour file, 1.7 million events).
const TRACKING_MINUTES = Number(process.env.TAVLET_BENCH_TRACKING_MINUTES ?? MINUTES);
const SESSION = 'Long_Session';

const step = (text) => process.stderr.write(`[long bench] ${text}\n`);
const median = (values) => {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const results = [];
function report(label, values, unit, goal) {
  const list = Array.isArray(values) ? values : [values];
  const value = median(list);
  const digits = unit === 'ms' || unit === 'MB' || unit === 'KB' || unit === 'events' ? 0 : 1;
  const met = goal ? Number.isFinite(value) && goal.met(value) : null;
  const samples = list.length > 1 ? `   [${list.map((v) => (Number.isFinite(v) ? v.toFixed(digits) : '-')).join(', ')}]` : '';
  console.log(`${label}: ${Number.isFinite(value) ? value.toFixed(digits) : 'n/a'} ${unit}${goal ? ` (goal ${goal.text}: ${met ? 'met' : 'NOT met'})` : ''}${samples}`);
  results.push({ label, value, met });
}
const atMost = (limit, unit) => ({ text: `<= ${limit} ${unit}`, met: (v) => v <= limit });

async function startProgram(home, logFile, program = executable) {
  const app = await startBenchProgram({ executable: program, home, cpus, killAfterMs: 8000, logFile });
  const cdp = await app.main.context().newCDPSession(app.main);
  await cdp.send('Performance.enable');
  return { ...app, cdp };
}

// ---- Memory of the program and its web processes -----------------------------

function processTree(rootPid) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      parents.set(Number(name), { ppid: Number(stat.slice(close + 2).split(' ')[1]), comm: stat.slice(stat.indexOf('(') + 1, close) });
    } catch {}
  }
  const found = [rootPid];
  for (let i = 0; i < found.length; i++) {
    for (const [pid, p] of parents) if (p.ppid === found[i] && p.comm !== 'ffmpeg' && p.comm !== 'ffprobe') found.push(pid);
  }
  return found;
}

/** Proportional set size of the program and every process below it (FFmpeg aside), in MB. */
function pssMb(rootPid) {
  let kb = 0;
  for (const pid of processTree(rootPid)) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (match) kb += Number(match[1]);
    } catch {}
  }
  return kb / 1024;
}

// ---- The program --------------------------------------------------------------

function prepareHome(home) {
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  const projects = join(home, 'Videos', 'Tavlet');
  mkdirSync(projects, { recursive: true });
  return projects;
}

/** The cached tracking file of TRACKING_MINUTES, made when missing, and its number of events. */
function cachedTracking() {
  const file = join(cacheDir, `tracking-${TRACKING_MINUTES}min.json`);
  const count = `${file}.events`;
  if (!existsSync(count)) {
    step(`making a ${TRACKING_MINUTES}-minute tracking file (once; kept in the cache)`);
    writeFileSync(count, String(writeTracking(file, TRACKING_MINUTES)));
  }
  return { file, events: Number(readFileSync(count, 'utf8')) };
}

/** The cached session linked (not copied: two gigabytes of tracks) into the projects folder. */
function placeLinked(cached, projects, name) {
  const folder = join(projects, name);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const tracking = TRACKING_MINUTES !== MINUTES && name === SESSION ? cachedTracking().file : null;
  for (const file of readdirSync(cached)) {
    if (file === 'done') continue;
    linkSync(tracking && file === 'tracking_events.json' ? tracking : join(cached, file), join(folder, file));
  }
  return folder;
}

/** Seconds of main-thread task time the page has spent so far. */
async function taskSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration')?.value ?? NaN;
}

/**
 * With TAVLET_BENCH_STAGES, the page's log lines while `open` runs, and the
 * program's from its `logFile` when given, printed at their ms after its
 * start (where an open's time goes); `open` resolves { started, shown }
 * (Date.now() of each). Resolves ms from start to shown.
 */
async function timedOpen(main, label, open, logFile) {
  const lines = [];
  const heard = (message) => lines.push([Date.now(), message.text()]);
  if (stages) main.on('console', heard);
  const { started, shown } = await open();
  if (stages) {
    main.off('console', heard);
    for (const line of logFile ? readFileSync(logFile, 'utf8').split('\n') : []) {
      const match = /^(\d+) (.*)$/.exec(line);
      if (match && Number(match[1]) >= started) lines.push([Number(match[1]), `[program] ${match[2]}`]);
    }
    lines.sort((a, b) => a[0] - b[0]);
    console.log(`stages of the open ${label} (ms after it began; first frame at ${shown - started} ms):`);
    for (const [at, text] of lines) if (at <= shown) console.log(`  ${String(at - started).padStart(6)}  ${text.slice(0, 160)}`);
  }
  return shown - started;
}

const RESTORED = /^\[OpenProject\] Successfully restored (\d+) tracking events/;

/**
 * Opens `name` from the projects library of the program `app`. Resolves `ms`
 * from the card's press to the preview's first frame, `events`: how many
 * tracking events the page said it restored (0 when it said nothing within a
 * second of that frame), and `windowMs`: the window thread's longest stretch
 * from the press until the events were restored. A first frame shown without
 * the events is no open at all: a build whose reader refuses a long file
 * still shows the video quickly.
 */
async function openFromLibrary(app, name, label, logFile) {
  const { main } = app;
  await main.click('#open-projects-library-btn');
  const card = main.locator('[data-testid=project-card]', { hasText: name }).first();
  await card.waitFor({ timeout: 30_000 });
  let events = 0;
  const heard = (message) => {
    const match = RESTORED.exec(message.text());
    if (match) events = Number(match[1]);
  };
  main.on('console', heard);
  const meter = windowMeter(app.pid);
  await meter.ready;
  try {
    const ms = await timedOpen(main, label, async () => {
      const started = await card.evaluate((el) => {
        const at = Date.now();
        el.click();
        return at;
      });
      return { started, shown: await firstFrameAt(main) };
    }, logFile);
    for (let waited = 0; events === 0 && waited < 1000; waited += 100) await sleep(100);
    return { ms, events, windowMs: await meter.stop() };
  } finally {
    main.off('console', heard);
    await meter.stop();
  }
}

const PACKED = /asset protocol: events of '[^']*tracking_events\.json' packed in (\d+) ms/g;

/** The ms of the program's last packing of a tracking file in its log at `logFile`; NaN when none. */
function lastPackedMs(logFile) {
  const found = [...readFileSync(logFile, 'utf8').matchAll(PACKED)];
  return found.length > 0 ? Number(found.at(-1)[1]) : NaN;
}

// ---- The figures -------------------------------------------------------------

/** One round with the 60-minute session: opens, edits, memory, autosave, document size. */
async function editingRound(cached, workDir, index, store, program, which) {
  const home = join(workDir, `home-${which || 'this'}-${index}`);
  const of = which ? `, ${which}` : '';
  const round = `round ${index + 1}${of}`;
  rmSync(home, { recursive: true, force: true });
  const projects = prepareHome(home);
  const folder = placeLinked(cached, projects, SESSION);

  // First open: no document yet (the native side writes the session's default).
  const logFile = join(home, 'program.log');
  let app = await startProgram(home, logFile, program);
  try {
    step(`${round}: opening from the library (no document yet)`);
    const first = await openFromLibrary(app, SESSION, `from the library, no document yet${of}`, logFile);
    store.openFirst.push(first.ms);
    store.windowFirst.push(first.windowMs);
    store.packed.push(lastPackedMs(logFile));
    store.restored.push(first.events);
    await settle(5000);
    store.pssOpen.push(pssMb(app.pid));

    step(`${round}: ten edits (five cuts, each undone)`);
    for (let i = 0; i < 5; i++) {
      await pressRuler(app.main, 0.15 + 0.15 * i);
      const { cutMs, undoMs } = await cutThenUndo(app.main);
      store.cut.push(cutMs);
      store.undo.push(undoMs);
      await settle(400);
    }
    await settle(4000);  // the autosave of the last edit, and the garbage of the ten
    store.pssEdits.push(pssMb(app.pid));
    // Every picture the preview draws after a seek leaves a converted copy in
    // the web engine's purgeable cache, which keeps them up to its own cap
    // (about 500 MB) and empties it when the system is short of memory. What
    // stays once it has let go is what the edits kept.
    await app.cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
    await settle(3000);
    store.pssReleased.push(pssMb(app.pid));

    step(`${round}: one autosave`);
    const documentPath = join(folder, 'project.tavletproj');
    const before = existsSync(documentPath) ? statSync(documentPath).mtimeMs : 0;
    // The page's idle task time over the same span, to take away.
    const idleStart = await taskSeconds(app.cdp);
    await sleep(3000);
    const idle = (await taskSeconds(app.cdp)) - idleStart;
    await app.main.evaluate(() => {
      // The autosave's delay (1500 ms) is stretched to 6 s here: a cut moves
      // the playhead, and the preview's camera settles for a second or two
      // after it, drawing every frame. Fired after that, the autosave's task
      // time is its own, not the animation's.
      window.__autosaveFired = [];
      const plain = window.setTimeout;
      window.setTimeout = function (fn, delay, ...rest) {
        if (delay === 1500 && typeof fn === 'function') {
          return plain.call(window, (...args) => {
            window.__autosaveFired.push(Date.now());
            return fn(...args);
          }, 6000, ...rest);
        }
        return plain.call(window, fn, delay, ...rest);
      };
    });
    await pressRuler(app.main, 0.6);
    const editedMs = Date.now();
    store.cut.push(await cut(app.main));
    // The span starts once the page is quiet again (under 3 ms of tasks in a
    // quarter second) and before the autosave fires, and ends after the file
    // is written.
    for (let last = await taskSeconds(app.cdp); Date.now() - editedMs < 5000; ) {
      await sleep(250);
      const now = await taskSeconds(app.cdp);
      const quiet = now - last < 0.003;
      last = now;
      if (quiet) break;
    }
    const start = await taskSeconds(app.cdp);
    const startMs = Date.now();
    let written = 0;
    for (let waited = 0; waited < 20_000 && !written; waited += 20) {
      await sleep(20);
      const mtime = existsSync(documentPath) ? statSync(documentPath).mtimeMs : 0;
      if (mtime > before) written = mtime;
    }
    await settle(1500);
    const busy = (await taskSeconds(app.cdp)) - start;
    const spanS = (Date.now() - startMs) / 1000;
    const fired = (await app.main.evaluate(() => window.__autosaveFired)).at(-1);
    // Task time of the autosave, less the idle page's over a span as long.
    // An autosave that fired before the span began is not in it: no figure.
    store.autosavePage.push(fired && fired >= startMs ? Math.max(0, busy - (idle * spanS) / 3) * 1000 : NaN);
    store.autosaveDisk.push(written && fired ? written - fired : NaN);
    store.documentKb.push(statSync(documentPath).size / 1024);
  } finally {
    await app.stop();
  }

  // Again, with the document the program wrote.
  app = await startProgram(home, logFile, program);
  try {
    step(`${round}: opening from the library (the program's document)`);
    const again = await openFromLibrary(app, SESSION, `from the library, the program's document${of}`, logFile);
    store.openLibrary.push(again.ms);
    store.windowLibrary.push(again.windowMs);
    store.packed.push(lastPackedMs(logFile));
    store.restored.push(again.events);
  } finally {
    await app.stop();
  }

  // As right after a recording: the finisher's event with the raw video.
  app = await startProgram(home, undefined, program);
  try {
    step(`${round}: opening as right after a recording`);
    store.openRecorded.push(await timedOpen(app.main, `right after a recording${of}`, async () => {
      const started = await app.main.evaluate(
        ([dir, video]) => {
          const at = Date.now();
          void window.__TAVLET_IPC__.emit('recording-stopped', { duration_secs: 3600, session_dir: dir, video_path: video });
          return at;
        },
        [folder, join(folder, 'raw_screen.mp4')],
      );
      return { started, shown: await firstFrameAt(app.main) };
    }));
    if (index === 0 && which !== 'before' && !skip.has('trim')) {
      step('Trim Silence over the hour');
      await settle(3000);
      const pressed = Date.now();
      await app.main.getByText('Trim Silence', { exact: true }).click();
      await app.main.getByText('Silence Trim Complete!', { exact: false }).waitFor({ timeout: 300_000 });
      store.trimSeconds = (Date.now() - pressed) / 1000;
      await sleep(2500);
      const doc = JSON.parse(readFileSync(join(folder, 'project.tavletproj'), 'utf8'));
      store.trimCuts = doc.cuts.filter((c) => String(c.id).startsWith('smart_cut'));
    }
  } finally {
    await app.stop();
  }
}

/** The smart trim of a session whose only sound is a 200-minute MP4: covered past three hours. */
async function trimPastThreeHours(workDir) {
  const folder = join(cacheDir, 'audio-200min');
  if (!existsSync(join(folder, 'done'))) {
    step('making a 200-minute MP4 of sound alone (once; kept in the cache)');
    mkdirSync(folder, { recursive: true });
    // Speech (a tone) 9 s of every 12 for 195 minutes, then five minutes of silence.
    const voice = "if(lt(t\\,11700)*lt(mod(t\\,12)\\,9)\\,0.3*sin(2*PI*180*t)\\,0)";
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `aevalsrc=${voice}:s=8000:d=12000`,
      '-c:a', 'aac', '-b:a', '24k', join(folder, 'raw_screen.mp4')], { stdio: ['ignore', 'ignore', 'inherit'] });
    writeFileSync(join(folder, 'done'), '');
  }
  const home = join(workDir, 'home-trim');
  const projects = prepareHome(home);
  const session = placeLinked(folder, projects, 'Sound_Only');
  const app = await startProgram(home);
  try {
    const started = Date.now();
    const answer = await app.main.evaluate(
      (dir) => window.__TAVLET_IPC__.invoke('run_smart_trim', { dirPath: dir, cutActiveMouseSilence: true, minSilenceDurationMs: 480, paddingBeforeMs: 140, paddingAfterMs: 180 }),
      session,
    );
    return { seconds: (Date.now() - started) / 1000, cuts: answer.cuts };
  } finally {
    await app.stop();
  }
}

/**
 * A real recording of `minutes` with microphone and system audio, made by
 * `program`; seconds from the stop key to the editor's first frame and to
 * the mixed video, and the load average at the stop.
 */
async function recordAndStop(workDir, minutes, program = executable, busy = 0) {
  const home = join(workDir, `home-record-${minutes}`);
  rmSync(home, { recursive: true, force: true });
  prepareHome(home);
  const logFile = stages ? join(home, 'program.log') : undefined;
  const app = await startProgram(home, logFile, program);
  // The loops load the take, its stop and its mix, not the program's start.
  const stopLoops = busyLoops(busy, cpus);
  if (app.log) app.main.on('console', (message) => app.log.write(`${Date.now()} [page] ${message.text()}\n`));
  let stopped = NaN;
  let shown = NaN;
  let load = NaN;
  let keys = null;
  try {
    await app.main.click('#record-stop-btn');
    await app.main.getByText('Start Recording (Enter)').click();
    // Generous: on a machine loaded beyond its cores the countdown and the encoder's start take a while.
    const deadline = Date.now() + 120_000;
    while (!(await app.main.evaluate(() => window.__TAVLET_IPC__.invoke('get_app_status'))).is_recording) {
      if (Date.now() > deadline) throw new Error('the recording did not start');
      await sleep(200);
    }
    step(`recording ${minutes} min`);
    keys = await keySender();
    await sleep(minutes * 60_000);
    await app.main.evaluate(() => {
      window.__finished = null;
      window.__TAVLET_IPC__.listen('session-finished', (event) => {
        window.__finished = { at: Date.now(), video: event.payload?.video_path ?? '' };
      });
    });
    load = loadavg()[0];
    stopped = keys.press('F10');
    shown = await firstFrameAt(app.main);
    let finished = null;
    for (let waited = 0; waited < minutes * 60_000 + 120_000 && !finished; waited += 500) {
      await sleep(500);
      finished = await app.main.evaluate(() => window.__finished);
    }
    return { editorSeconds: (shown - stopped) / 1000, mixedSeconds: finished?.video ? (finished.at - stopped) / 1000 : NaN, load };
  } finally {
    keys?.close();
    stopLoops();
    await app.stop();
    if (logFile) printStages(logFile, minutes, stopped, shown);
  }
}

/** The logged lines from the stop key to the first frame, at their ms after the stop. */
function printStages(logFile, minutes, stopped, shown) {
  if (!Number.isFinite(stopped)) return;
  console.log(`stages of the stop, ${minutes} min (ms after the stop key; first frame at ${shown - stopped} ms):`);
  for (const line of readFileSync(logFile, 'utf8').split('\n')) {
    const match = /^(\d+) (.*)$/.exec(line);
    if (!match) continue;
    const at = Number(match[1]) - stopped;
    if (at >= -200 && at <= shown - stopped + 500) console.log(`  ${String(at).padStart(6)}  ${match[2].slice(0, 200)}`);
  }
}

async function main() {
  if (!process.env.DISPLAY) throw new Error('the long-recording bench needs an X display (DISPLAY)');
  mkdirSync(cacheDir, { recursive: true });
  const workDir = mkdtempSync(join(tmpdir(), 'tavlet-long-bench-'));
  console.log(`long-recording bench: ${executable}, ${rounds} rounds, ${cpus ? `pinned to CPUs ${cpus}` : 'not pinned'}, ` +
              `load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  try {
    const cached = cachedSession(cacheDir, MINUTES, step);
    const events = TRACKING_MINUTES !== MINUTES ? cachedTracking().events : Number(readFileSync(join(cached, 'done'), 'utf8'));
    const programs = before ? [['before', before], ['after', executable]] : [['', executable]];
    const stores = new Map(programs.map(([which]) => [which, { loads: [], openFirst: [], openLibrary: [], windowFirst: [], windowLibrary: [], packed: [], openRecorded: [], restored: [], cut: [], undo: [], pssOpen: [], pssEdits: [], pssReleased: [], autosavePage: [], autosaveDisk: [], documentKb: [] }]));
    for (let i = 0; i < rounds; i++) {
      // Alternating which goes first keeps a machine whose load drifts from favouring one.
      for (const [which, program] of i % 2 ? [...programs].reverse() : programs) {
        const store = stores.get(which);
        store.loads.push(loadavg()[0]);
        await editingRound(cached, workDir, i, store, program, which);
        step(`round ${i + 1}${which ? `, ${which}` : ''} done (load ${loadavg()[0].toFixed(2)})`);
      }
    }
    const trim3h = skip.has('trim3h') ? null : await trimPastThreeHours(workDir);
    const recorded = [];
    if (!skip.has('record')) {
      for (let round = 0; round < recordRounds; round++) {
        for (const minutes of recordMinutes) {
          for (const busy of recordBusy) {
            for (const [which, program] of programs) {
              step(`recording ${minutes} min${which ? `, ${which}` : ''}, ${busy} busy loop(s) per CPU, round ${round + 1}`);
              try {
                recorded.push({ minutes, busy, which, ...(await recordAndStop(workDir, minutes, program, busy)) });
              } catch (error) {
                // One failed take (a start that timed out on a loaded machine) leaves the others' figures.
                step(`that recording failed: ${error.message.split('\n')[0]}`);
                recorded.push({ minutes, busy, which, editorSeconds: NaN, mixedSeconds: NaN, load: loadavg()[0] });
              }
            }
          }
        }
      }
    }

    // The session's figures, when it was opened at all (TAVLET_BENCH_ROUNDS=0 times the recordings alone).
    for (const [which] of rounds > 0 ? programs : []) {
      const store = stores.get(which);
      const tracked = TRACKING_MINUTES !== MINUTES ? `, ${TRACKING_MINUTES} minutes of tracking` : '';
      console.log(`\n${MINUTES}-minute session at 60 Hz (${events.toLocaleString('en')} tracking events${tracked})` +
                  `${which ? `, ${which}` : ''}; load average at each round's start ${store.loads.map((l) => l.toFixed(1)).join(', ')}`);
      // Two seconds for an hour, two and a half for eight hours.
      const openGoal = atMost(Math.max(MINUTES, TRACKING_MINUTES) > 60 ? 2500 : 2000, 'ms');
      report('open to first frame, from the library (the program\'s document)', store.openLibrary, 'ms', openGoal);
      report('open to first frame, from the library (no document yet)', store.openFirst, 'ms', openGoal);
      report('open to first frame, right after a recording', store.openRecorded, 'ms', openGoal);
      report('window thread\'s longest stretch, open from the library (the program\'s document)', store.windowLibrary, 'ms');
      report('window thread\'s longest stretch, open from the library (no document yet)', store.windowFirst, 'ms');
      report('the program\'s packing of the tracking file at each open from the library', store.packed, 'ms');
      report('tracking events the page restored at each open from the library', store.restored, 'events',
             { text: `all ${events} at every open`, met: () => store.restored.every((n) => n === events) });
      report('cut to repaint', store.cut, 'ms', atMost(50, 'ms'));
      report('undo to repaint', store.undo, 'ms', atMost(50, 'ms'));
      report('memory after opening (PSS, program and web processes)', store.pssOpen, 'MB', atMost(1024, 'MB'));
      report('memory after ten edits', store.pssEdits, 'MB', atMost(1024, 'MB'));
      report('memory after ten edits, the web engine\'s purgeable caches let go', store.pssReleased, 'MB',
             { text: '<= 1024 MB, no growth beyond the undo records', met: (v) => v <= 1024 && v - median(store.pssOpen) <= 50 });
      report('document size on disk', store.documentKb, 'KB');
      report('autosave, page time', store.autosavePage, 'ms', atMost(100, 'ms'));
      report('autosave, start to file on disk', store.autosaveDisk, 'ms', atMost(200, 'ms'));
    }
    const trimmed = stores.get(programs.at(-1)[0]);
    if (trimmed.trimCuts) {
      const last = trimmed.trimCuts.reduce((end, c) => Math.max(end, c.endMs), 0);
      console.log(`Trim Silence: ${trimmed.trimCuts.length} cuts, the last ending at ${(last / 60000).toFixed(2)} of ${MINUTES} min, in ${trimmed.trimSeconds.toFixed(1)} s ` +
                  `(goal: the whole length: ${last >= MINUTES * 60000 - 5000 ? 'met' : 'NOT met'})`);
    }
    if (trim3h) {
      const last = trim3h.cuts.reduce((end, c) => Math.max(end, c.endMs), 0);
      console.log(`smart trim of a 200-minute MP4: ${trim3h.cuts.length} cuts, the last ending at ${(last / 60000).toFixed(2)} min, in ${trim3h.seconds.toFixed(1)} s ` +
                  `(goal: past three hours to the end: ${last >= 200 * 60000 - 5000 ? 'met' : 'NOT met'})`);
    }
    const seconds = (values) => values.map((v) => (Number.isFinite(v) ? v.toFixed(1) : 'n/a')).join(', ');
    for (const minutes of recordMinutes) {
      for (const busy of recordBusy) {
        for (const [which] of programs) {
          const runs = recorded.filter((r) => r.minutes === minutes && r.busy === busy && r.which === which);
          if (runs.length === 0) continue;
          const loads = seconds(runs.map((r) => r.load));
          report(`stop to editor, ${minutes} min recorded with microphone and system audio${which ? `, ${which}` : ''}, ` +
                 `${busy} busy loop(s) per CPU (load average ${loads})`, runs.map((r) => r.editorSeconds), 's', atMost(1, 's'));
          console.log(`  (its mixed video followed ${seconds(runs.map((r) => r.mixedSeconds))} s after the stop, in the background)`);
        }
      }
    }
    const missed = results.filter((r) => r.met === false).map((r) => r.label);
    console.log(`\n${missed.length === 0 ? 'every goal met' : `goals not met: ${missed.join('; ')}`}; load average at the end ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  } finally {
    rmSync(workDir, { recursive: true, force: true });
  }
}

await main();

// Waveform rebuild after a cut or an undo on long projects, in the real
// program: a 60-minute session with 300 cuts and a 120-minute one with 600
// (their document written beside the tracks), a tone switching on and off in
// the microphone track so the audio row has bars to draw. With the levels
// arrived, a Split Cut is confirmed (Ctrl+X twice) and undone (Ctrl+Z), three
// times at different places; each is timed in the page from the key event to
// the first moment after the next frame, once the cut markers changed (the
// time map, the markers and the audio row all rebuilt by then). Each round
// runs at each of the bench's loads (quiet, then busy loops on its CPUs) in
// turn; every load's figures are printed apart, with the load average at the
// start of each of its rounds.
import { execFileSync } from 'node:child_process';
import { linkSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';

const GOAL = { text: '<= 50 ms', met: (v) => v <= 50 };
const LENGTHS = [
  { minutes: 60, cuts: 300 },
  { minutes: 120, cuts: 600 },
];
const PLACES = [0.3, 0.55, 0.8];
const CUT_MARKERS = '[data-testid^="cut-"]:not([data-testid^="cut-selection"])';

/** Tracks of `minutes`: a small, slow video (the rebuild does not read it) and a 16 kHz microphone track. */
function makeTracks(folder, minutes) {
  const seconds = minutes * 60;
  mkdirSync(folder, { recursive: true });
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `color=c=gray:s=320x180:r=1:d=${seconds}`,
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', join(folder, 'raw_screen.mp4')]);
  // Five seconds of tone, five of silence.
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i',
    `aevalsrc=if(lt(mod(t\\,10)\\,5)\\,0.5*sin(2*PI*440*t)\\,0):s=16000:d=${seconds}`,
    '-ac', '1', '-c:a', 'pcm_s16le', join(folder, 'mic_track.wav')]);
  writeFileSync(join(folder, 'tracking_events.json'), '[]');
}

/** The document: `count` cuts of 2 s spread evenly over the recording. */
function documentText(sessionDir, name, minutes, count) {
  const durationMs = minutes * 60_000;
  const spacing = durationMs / count;
  const cuts = Array.from({ length: count }, (_, i) => ({
    id: `bench_cut_${i}`,
    startMs: Math.round(i * spacing + spacing / 3),
    endMs: Math.round(i * spacing + spacing / 3 + 2000),
    cutType: i % 2 ? 'manual' : 'dead_silence',
  }));
  return JSON.stringify({
    version: '1.0.0',
    id: `proj_${name}`,
    name,
    sessionDir,
    scenes: [{ id: 's1', sessionDir, type: 'record', videoSrc: join(sessionDir, 'raw_screen.mp4'), audioSrc: join(sessionDir, 'mic_track.wav'), webcamSrc: '', durationMs, events: [] }],
    keyframes: [],
    cuts,
    trimRange: { inTimeMs: 0, outTimeMs: durationMs },
  });
}

/** A home whose Videos folder holds the session: tracks linked from `tracks`, a fresh document. */
function prepareHome(home, tracks, name, minutes, count) {
  rmSync(home, { recursive: true, force: true });
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  const session = join(home, 'Videos', 'Tavlet', name);
  mkdirSync(session, { recursive: true });
  for (const file of ['raw_screen.mp4', 'mic_track.wav', 'tracking_events.json']) linkSync(join(tracks, file), join(session, file));
  writeFileSync(join(session, 'project.tavletproj'), documentText(session, name, minutes, count));
}

/** Whether the audio row shows bars (the session's levels arrived and were drawn). */
function waveformDrawn(main) {
  return main.evaluate(() => {
    const canvas = document.querySelector('[data-testid="waveform"] canvas');
    if (!canvas || canvas.width === 0) return false;
    const pixels = canvas.getContext('2d').getImageData(0, Math.round(canvas.height / 2), canvas.width, 1).data;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) return true;
    return false;
  });
}

/**
 * Presses `key` and resolves with the ms from its event to the first moment
 * after the next frame in which the cut markers differ from before (their
 * number, or where they stand: a cut that joins a neighbour leaves the number
 * as it was); null when they never changed.
 */
async function timeKey(main, key) {
  // Armed before the key is sent: a listener still on its way when the key
  // came would take the next key instead.
  await main.evaluate((selector) => {
    window.__benchKey = new Promise((resolveKey) => {
      const markers = () => [...document.querySelectorAll(selector)].map((m) => `${m.dataset.testid}@${m.style.left}`).join(' ');
      const before = markers();
      const afterPaint = (then) => requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = then;
        channel.port2.postMessage(null);
      });
      const onKey = (event) => {
        if (event.key === 'Control' || event.key === 'Shift') return;
        window.removeEventListener('keydown', onKey, true);
        const start = event.timeStamp;
        const check = () => {
          if (markers() !== before) resolveKey(performance.now() - start);
          else if (performance.now() - start > 5000) resolveKey(null);
          else afterPaint(check);
        };
        afterPaint(check);
      };
      window.addEventListener('keydown', onKey, true);
    });
  }, CUT_MARKERS);
  await main.keyboard.press(key);
  return main.evaluate(() => window.__benchKey);
}

async function measureLength(bench, program, home, length, byProgram) {
  const name = `Long_${length.minutes}_Minutes`;
  const app = await bench.startProgram(program, home);
  try {
    await app.main.click('#tab-edit');
    await app.main.click('#open-projects-library-btn');
    await app.main.getByText(name).first().click({ timeout: 30_000 });
    await app.main.waitForSelector('[data-testid=timeline-ruler]', { timeout: 60_000 });
    const deadline = Date.now() + 120_000;
    while (!(await waveformDrawn(app.main))) {
      if (Date.now() > deadline) throw new Error(`${name}: the audio row was not drawn within two minutes`);
      await bench.sleep(500);
    }
    await bench.sleep(1000);
    // The ruler is as wide as the whole content: the view is scrolled to each
    // place and the press lands in the middle of the ruler's visible part.
    const view = await app.main.locator('[data-testid=track-area]').boundingBox();
    const ruler = await app.main.locator('[data-testid=timeline-ruler]').boundingBox();
    const cuts = [];
    const undos = [];
    for (const at of PLACES) {
      await app.main.evaluate((place) => {
        const area = document.querySelector('[data-testid=track-area]');
        area.scrollLeft = place * (area.scrollWidth - area.clientWidth);
      }, at);
      await bench.sleep(500);
      await app.main.mouse.click(view.x + view.width / 2, ruler.y + ruler.height / 2);
      await app.main.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
      await app.main.mouse.move(1, 1);
      await app.main.keyboard.press('Control+x'); // the selection
      await bench.sleep(300);
      cuts.push(await timeKey(app.main, 'Control+x'));
      await bench.sleep(300);
      undos.push(await timeKey(app.main, 'Control+z'));
      await bench.sleep(300);
    }
    const keep = (values) => bench.median(values.map((v) => v ?? NaN));
    (byProgram.cut[program === bench.executable ? 'program' : 'baseline'] ??= []).push(keep(cuts));
    (byProgram.undo[program === bench.executable ? 'program' : 'baseline'] ??= []).push(keep(undos));
    process.stderr.write(`[editor bench] ${name}, load ${loadavg()[0].toFixed(1)}: cut ${JSON.stringify(cuts)} undo ${JSON.stringify(undos)}\n`);
  } finally {
    await app.stop();
  }
}

export default {
  name: 'Waveform rebuild after a cut or an undo (key to the next frame)',
  async run(bench) {
    const programs = bench.baseline ? [bench.executable, bench.baseline] : [bench.executable];
    for (const length of bench.smoke ? [{ minutes: 2, cuts: 10 }] : LENGTHS) {
      const tracks = join(bench.workDir, `long-${length.minutes}`);
      process.stderr.write(`[editor bench] making a ${length.minutes}-minute session\n`);
      makeTracks(tracks, length.minutes);
      const byLevel = new Map(bench.busy.map((level) => [level, { cut: {}, undo: {}, loads: [] }]));
      try {
        for (let i = 0; i < bench.rounds; ++i) {
          for (const level of bench.busy) {
            for (const program of programs) {
              const home = join(bench.workDir, `home-long-${length.minutes}`);
              prepareHome(home, tracks, `Long_${length.minutes}_Minutes`, length.minutes, length.cuts);
              const { load } = await bench.underLoad(level, () => measureLength(bench, program, home, length, byLevel.get(level)));
              byLevel.get(level).loads.push(load);
              rmSync(home, { recursive: true, force: true });
            }
          }
        }
      } finally {
        rmSync(tracks, { recursive: true, force: true });
      }
      for (const [level, byProgram] of byLevel) {
        const at = `${bench.busyText(level)}, load average ${byProgram.loads.map((l) => l.toFixed(1)).join(', ')}`;
        bench.report(`${length.minutes} minutes, ${length.cuts} cuts, ${at}: a cut`, byProgram.cut, 'ms', GOAL);
        bench.report(`${length.minutes} minutes, ${length.cuts} cuts, ${at}: an undo`, byProgram.undo, 'ms', GOAL);
      }
    }
  },
};

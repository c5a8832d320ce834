// The first plays after a project opens, in the real program: Space pressed
// half a second after the preview's first frame, then twice more (each after
// a pause and a press on the ruler's start), timed from the key event to the
// first frame whose clock has moved and to the first frame drawn with a new
// video picture, with the page thread's longest task in that span and in the
// half second after the pause (a stalled frame shows there apart from a late
// video, and varies less with the machine's load). Two ways in, each in a fresh program:
//
// - right after a recording made through the screens (microphone and system
//   audio from the environment's PulseAudio, stopped with F10), while the
//   mixed video is still being made;
// - from the projects library, a session as a recording leaves it (the
//   screen video, the microphone and system WAVs, its input events);
// - the same, with one Space pressed as soon as the session's mixed video
//   (made after the open) is on disk, so that it lands right after the
//   preview's video changes.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';

import { playOnce } from '../play.mjs';

const GOAL = { text: '<= 150 ms', met: (v) => v <= 150 };
const PLAYS = 3;
const SESSION = 'First_Play';

function prepareHome(home) {
  rmSync(home, { recursive: true, force: true });
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  const projects = join(home, 'Videos', 'Tavlet');
  mkdirSync(projects, { recursive: true });
  return projects;
}

/** A session folder as the recorder leaves it: a 1080p30 screen video without sound and two 48 kHz WAVs. */
function makeRecordedSession(folder, seconds) {
  mkdirSync(folder, { recursive: true });
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `testsrc2=s=1920x1080:r=30:d=${seconds}`,
    '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', join(folder, 'raw_screen.mp4')]);
  for (const [file, hz] of [['mic_track.wav', 330], ['system_audio_track.wav', 550]]) {
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `sine=f=${hz}:r=48000:d=${seconds}`,
      '-ac', '2', '-c:a', 'pcm_s16le', join(folder, file)]);
  }
  const events = [];
  for (let t = 0; t <= seconds * 1000; t += 50) {
    const x = 0.5 + 0.3 * Math.sin(t / 1500);
    events.push({ timestamp_ms: t, event_type: { type: 'mouse_move', x: Math.round(x * 1920), y: 540, x_ratio: x, y_ratio: 0.5, cursor_type: 'arrow' } });
  }
  writeFileSync(join(folder, 'tracking_events.json'), JSON.stringify(events));
}

/** Resolves once the preview's video has a picture and a frame has been drawn since. */
function firstFrame(main) {
  return main.evaluate(() => new Promise((resolve) => {
    const check = () => {
      const video = document.querySelector('video[data-scene-id]');
      if (video && video.readyState >= 2 && document.querySelector('[data-testid=timeline-ruler]')) requestAnimationFrame(() => resolve());
      else requestAnimationFrame(check);
    };
    check();
  }));
}

async function rewind(main) {
  const box = await main.locator('[data-testid=timeline-ruler]').boundingBox();
  await main.mouse.click(box.x + 1, box.y + box.height / 2);
  await main.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
}

/** Space three times from the first frame on; the figures of each play. */
async function threePlays(bench, main) {
  await firstFrame(main);
  await bench.sleep(500);
  const plays = [];
  for (let i = 0; i < PLAYS; i++) {
    if (i > 0) {
      await rewind(main);
      await bench.sleep(700);
    }
    plays.push(await playOnce(main, 1.5));
  }
  return plays;
}

async function afterRecording(bench, program, home, seconds) {
  prepareHome(home);
  const app = await bench.startProgram(program, home);
  try {
    await app.main.click('#record-stop-btn');
    await app.main.getByText('Start Recording (Enter)').click();
    const deadline = Date.now() + 30_000;
    while (!(await app.main.evaluate(() => window.__TAVLET_IPC__.invoke('get_app_status'))).is_recording) {
      if (Date.now() > deadline) throw new Error('the recording did not start');
      await bench.sleep(200);
    }
    await bench.sleep(seconds * 1000);
    execFileSync('xdotool', ['key', 'F10']);
    await app.main.waitForSelector('[data-testid=timeline-ruler]', { timeout: 60_000 });
    return await threePlays(bench, app.main);
  } finally {
    await app.stop();
  }
}

/** Space once, as soon as the session's mixed video is written (a mix done before the first frame is said so). */
async function asMixedVideoComes(bench, main, folder) {
  await firstFrame(main);
  const muxed = join(folder, 'muxed_screen.mp4');
  if (existsSync(muxed)) process.stderr.write('[editor bench] the mixed video was there before the first frame\n');
  const deadline = Date.now() + 120_000;
  while (!existsSync(muxed)) {
    if (Date.now() > deadline) throw new Error('no mixed video was made');
    await bench.sleep(10);
  }
  return [await playOnce(main, 1.5)];
}

async function fromLibrary(bench, program, home, recorded, plays = (main) => threePlays(bench, main)) {
  const projects = prepareHome(home);
  const folder = join(projects, SESSION);
  mkdirSync(folder);
  for (const file of ['raw_screen.mp4', 'mic_track.wav', 'system_audio_track.wav', 'tracking_events.json']) {
    execFileSync('cp', ['--reflink=auto', join(recorded, file), join(folder, file)]);
  }
  const app = await bench.startProgram(program, home);
  try {
    await app.main.click('#tab-edit');
    await app.main.click('#open-projects-library-btn');
    await app.main.getByText(SESSION).first().click({ timeout: 30_000 });
    return await plays(app.main, folder);
  } finally {
    await app.stop();
  }
}

export default {
  name: 'The first plays after opening (Space to the first moving frame)',
  async run(bench) {
    const seconds = bench.smoke ? 3 : 15;
    const recorded = join(bench.workDir, 'first-play-session');
    makeRecordedSession(recorded, seconds);
    const programs = bench.baseline ? [['program', bench.executable], ['baseline', bench.baseline]] : [['program', bench.executable]];
    const ways = [
      ['right after a recording', (program, home) => afterRecording(bench, program, home, seconds)],
      ['from the library', (program, home) => fromLibrary(bench, program, home, recorded)],
      ['from the library, as the mixed video comes', (program, home) => fromLibrary(bench, program, home, recorded, (main, folder) => asMixedVideoComes(bench, main, folder))],
    ];
    const figures = {};
    for (let round = 0; round < bench.rounds; round++) {
      for (const [way, open] of ways) {
        for (const [name, program] of programs) {
          const plays = await open(program, join(bench.workDir, 'home-first-play'));
          process.stderr.write(`[editor bench] first plays ${way}, ${name}, load ${loadavg()[0].toFixed(1)} (clock, presented, drawn, longest task, longest task at the pause ms): ${JSON.stringify(plays.map((p) => [p.clockMs, p.presentedMs, p.pictureMs, p.stallMs, p.pauseStallMs].map((v) => (v === null ? null : Math.round(v)))))}\n`);
          plays.forEach((play, i) => {
            for (const [what, value] of [['clock', play.clockMs], ['presented', play.presentedMs], ['picture', play.pictureMs], ['stall', play.stallMs], ['pause', play.pauseStallMs]]) {
              ((figures[`${way}|${i}|${what}`] ??= {})[name] ??= []).push(value ?? NaN);
            }
          });
        }
      }
    }
    rmSync(join(bench.workDir, 'home-first-play'), { recursive: true, force: true });
    rmSync(recorded, { recursive: true, force: true });
    const ordinal = ['1st', '2nd', '3rd'];
    for (const [way] of ways) {
      for (let i = 0; i < PLAYS && figures[`${way}|${i}|clock`]; i++) {
        bench.report(`${way}, ${ordinal[i]} play: Space to the clock moving`, figures[`${way}|${i}|clock`], 'ms', GOAL);
        bench.report(`${way}, ${ordinal[i]} play: Space to the video presenting a new picture`, figures[`${way}|${i}|presented`], 'ms');
        bench.report(`${way}, ${ordinal[i]} play: Space to a new video picture drawn`, figures[`${way}|${i}|picture`], 'ms', GOAL);
        bench.report(`${way}, ${ordinal[i]} play: longest task of the page's thread until then`, figures[`${way}|${i}|stall`], 'ms');
        bench.report(`${way}, ${ordinal[i]} play: longest task of the page's thread within 500 ms of the pause`, figures[`${way}|${i}|pause`], 'ms');
      }
    }
  },
};

// The mixed video of a take (the screen video with the microphone and the
// system audio) is never lost: closing the editor while it is being made
// waits for it under the veil, and a quit at once during the mix leaves the
// session to the next start, which makes it. A 40 s take with a tone as the
// microphone, through the real program on a display without a window manager.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { executable, invokeIn, sleep, startProgram, waitFor } from './harness.mjs';

const windowClose = join(dirname(executable), 'tests/e2e/window_close');
const toneName = 'E2E Mix Tone Microphone';
const TAKE_SECS = 40;

function probe(file, entries, selector) {
  const args = ['-v', 'error', ...(selector ? ['-select_streams', selector] : []), '-show_entries', entries, '-of', 'csv=p=0', file];
  return execFileSync('ffprobe', args, { encoding: 'utf8' }).trim();
}

// The seconds of screen video the take's writer counted, from its log line.
// The file is held to these, not to the wall clock: on a starved machine the
// encoder falls behind the take and the writer keeps fewer frames.
function writtenVideoSecs(output) {
  const lines = [...output.matchAll(/Perfect CFR capture completed: \d+ frames \(([\d.]+)s of video\)/g)];
  assert.ok(lines.length > 0, 'the writer said how many frames it wrote');
  return Number(lines.at(-1)[1]);
}

// The mixed video holds the screen video whole and a sound track as long as it.
function assertMixedWhole(session, writtenSecs) {
  const muxed = join(session, 'muxed_screen.mp4');
  assert.ok(existsSync(muxed), 'muxed_screen.mp4 was made');
  assert.ok(!existsSync(`${muxed}.part`), 'no unfinished mixed video is left');
  assert.equal(probe(muxed, 'stream=codec_name', 'a:0'), 'aac', 'the mixed video has its sound');
  const screen = Number(probe(join(session, 'raw_screen.mp4'), 'format=duration'));
  const video = Number(probe(muxed, 'stream=duration', 'v:0'));
  const sound = Number(probe(muxed, 'stream=duration', 'a:0'));
  assert.ok(Math.abs(screen - writtenSecs) < 0.2, `the screen video lasts ${screen} s of the ${writtenSecs} s written`);
  assert.ok(screen > TAKE_SECS / 2, `the screen video lasts ${screen} s`);
  assert.ok(Math.abs(video - screen) < 0.1, `video ${video} s of ${screen} s`);
  assert.ok(Math.abs(sound - screen) < 0.3, `sound ${sound} s of ${screen} s`);
}

// The mean level of a file's sound in dB (the tone is there, not silence).
function meanVolume(file) {
  const run = spawnSync('ffmpeg', ['-v', 'info', '-i', file, '-map', '0:a', '-af', 'volumedetect', '-f', 'null', '-'], { encoding: 'utf8' });
  const match = run.stderr.match(/mean_volume: (-?[\d.]+) dB/);
  return match ? Number(match[1]) : -Infinity;
}

const status = async (page) => (await invokeIn(page, 'get_app_status', {})).value;

// Waits for the program to end; a failure names what the program and its page said.
async function programExit(program, what, timeoutMs, probe = async () => {}) {
  const said = [];
  program.pages.main.on('console', (message) => said.push(message.text()));
  try {
    return await waitFor(what, async () => {
      await probe();
      return (await Promise.race([program.exited, sleep(50).then(() => null)])) ?? null;
    }, timeoutMs);
  } catch (error) {
    throw new Error(`${error.message}\n--- program ---\n${program.output().slice(-4000)}\n--- page ---\n${said.slice(-40).join('\n')}`);
  }
}

// A take through the commands the screens use; stopped, then resolves once
// the session has been opened and its mixed video is being made, with the
// seconds of screen video written.
async function takeAndStop(program) {
  const main = program.pages.main;
  const config = { source_id: 'display_0', mic_device_id: toneName, system_audio: true, fps: 30 };
  const prepared = await invokeIn(main, 'prepare_recording', { config });
  assert.equal(prepared.ok, true, JSON.stringify(prepared));
  assert.equal((await invokeIn(main, 'start_recording', { config })).ok, true);
  await sleep(TAKE_SECS * 1000);
  assert.equal((await invokeIn(main, 'stop_recording', {})).ok, true);
  const session = prepared.value;
  await waitFor('the session to open while its mix runs', async () => {
    const now = await status(main);
    const veil = await main.getByTestId('processing-veil').isVisible().catch(() => false);
    return now?.recording_phase === 'idle' && now.mixing?.some((m) => m.session_dir === session) && !veil;
  }, 30_000);
  return { session, writtenSecs: writtenVideoSecs(program.output()) };
}

const runnable = process.env.DISPLAY && existsSync(windowClose);

describe('the mixed video of a take', { timeout: 400_000, skip: runnable ? false : 'needs Xvfb and the built window_close' }, () => {
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-mix-'));
  const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-e2e-mix-data-'));
  const env = { XDG_CONFIG_HOME: join(home, 'config') };
  let program;
  let toneModule;

  before(() => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
    toneModule = execFileSync('pactl', ['load-module', 'module-sine-source', 'source_name=e2e_mix_tone', 'frequency=440',
      `source_properties="device.description='${toneName}'"`]).toString().trim();
  });
  after(async () => {
    await program?.stop();
    if (toneModule) execFileSync('pactl', ['unload-module', toneModule]);
    for (const folder of [home, dataHome]) rmSync(folder, { recursive: true, force: true });
  });

  it('closing the editor during the mix waits for it under the veil, with its progress, then quits', async () => {
    program = await startProgram({ env, dataHome });
    const main = program.pages.main;
    const { session, writtenSecs } = await takeAndStop(program);
    assert.equal(spawnSync(windowClose, ['Tavlet']).status, 0, 'the close request was sent');
    let veil = false;
    let progress = false;
    const exited = await programExit(program, 'the program to finish the mix and quit', 120_000, async () => {
      if (!veil) veil = /Mixing studio audio/.test((await main.getByTestId('processing-veil').textContent({ timeout: 100 }).catch(() => '')) ?? '');
      if (!progress) progress = await main.getByTestId('finishing-progress').isVisible().catch(() => false);
    });
    assert.equal(exited.code, 0);
    assert.ok(veil, 'the veil said the sound was being mixed');
    assert.ok(progress, 'the veil showed how far the mix was');
    assertMixedWhole(session, writtenSecs);
    assert.ok(meanVolume(join(session, 'muxed_screen.mp4')) > -40, 'the microphone tone is in the mixed video');
    await program.stop();
    program = null;
  });

  it('a quit at once during the mix leaves the session to the next start, which makes its mixed video', async () => {
    await program?.stop();
    program = await startProgram({ env, dataHome });
    const main = program.pages.main;
    const { session, writtenSecs } = await takeAndStop(program);
    assert.equal(spawnSync(windowClose, ['Tavlet']).status, 0);
    await main.getByTestId('processing-veil').waitFor({ timeout: 10_000 });
    // The second close asks; the answer is to quit now.
    assert.equal(spawnSync(windowClose, ['Tavlet']).status, 0);
    // The program ends at the click: the page goes with it.
    await main.getByRole('button', { name: 'Quit Now' }).click({ timeout: 10_000 }).catch(() => {});
    const exited = await programExit(program, 'the program to quit', 20_000);
    assert.equal(exited.code, 0);
    await program.stop();
    assert.ok(!existsSync(join(session, 'muxed_screen.mp4')), 'the mix was cut off by the quit');
    // What a mix cut off anywhere leaves (also after a crash or a power cut).
    writeFileSync(join(session, 'muxed_screen.mp4.part'), 'half a mixed video');

    const started = Date.now();
    program = await startProgram({ env, dataHome });
    await waitFor('the next start to make the mixed video', () => existsSync(join(session, 'muxed_screen.mp4')), 90_000);
    assert.ok(Date.now() - started < 90_000);
    assertMixedWhole(session, writtenSecs);
    assert.ok(meanVolume(join(session, 'muxed_screen.mp4')) > -40, 'the microphone tone is in the mixed video');
    await waitFor('the mix to be done', async () => (await status(program.pages.main))?.mixing?.length === 0, 10_000);
  });
});

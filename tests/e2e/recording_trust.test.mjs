// A recording the user can trust, through the screens of the real program on
// a display without a window manager: the meters measure the microphone they
// name; F10 during the countdown records nothing and leaves no folder; the
// first frame shows the desktop, not the editor or its countdown; a take saved
// to a chosen folder is in the library; closing the window during a recording
// finishes and saves it, and the next start lists it.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { homedir, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  executable, invokeIn, sleep, startProgram, startRecordingThroughScreens, userFolders, waitFor,
} from './harness.mjs';

const windowClose = join(dirname(executable), 'tests/e2e/window_close');
const toneName = 'E2E Trust Tone Microphone';
// The desktop behind the editor: a colour no page of the program draws.
const DESKTOP = [0x2d, 0x6c, 0xdf];
// The editor window: 1280 x 800, centred on the 1920 x 1080 display.
const EDITOR = { x: 320, y: 140, width: 1280, height: 800 };

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

function defaultSourceName() {
  const id = execFileSync('pactl', ['get-default-source']).toString().trim();
  const listing = execFileSync('pactl', ['list', 'sources']).toString();
  const block = listing.split(/\n(?=Source #)/).find((b) => b.includes(`Name: ${id}\n`));
  return block.match(/Description: (.*)/)[1];
}

// The first frame of a video as RGB bytes, 1920 x 1080.
function firstFrame(file) {
  return execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
    { maxBuffer: 16 << 20 });
}

// Points of a grid over the editor's place whose colour is not the desktop's.
function pointsUnlikeTheDesktop(frame) {
  const unlike = [];
  for (let gy = 0; gy < 9; ++gy) {
    for (let gx = 0; gx < 16; ++gx) {
      const x = EDITOR.x + Math.round(((gx + 0.5) * EDITOR.width) / 16);
      const y = EDITOR.y + Math.round(((gy + 0.5) * EDITOR.height) / 9);
      const at = (y * 1920 + x) * 3;
      const rgb = [frame[at], frame[at + 1], frame[at + 2]];
      if (rgb.some((v, i) => Math.abs(v - DESKTOP[i]) > 24)) unlike.push(`${x},${y}: ${rgb.join(' ')}`);
    }
  }
  return unlike;
}

const sessionsIn = (folder) => (existsSync(folder) ? readdirSync(folder).map((name) => join(folder, name)) : []);

const runnable = process.env.DISPLAY && existsSync(windowClose) && spawnSync('sh', ['-c', 'command -v xsetroot']).status === 0;

describe('a recording the user can trust', { timeout: 400_000, skip: runnable ? false : 'needs Xvfb, xsetroot and the built window_close' }, () => {
  const { home, videos, env } = userFolders('trust');
  const projects = join(videos, 'Tavlet');
  // A storage folder of the user's choice: only folders inside the home are
  // listed, and none hidden (nothing is recorded into a hidden folder).
  const chosen = mkdtempSync(join(homedir(), 'tavlet-e2e-chosen-'));
  const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-e2e-trust-data-'));
  let program;
  let toneModule;
  const pageErrors = [];

  before(async () => {
    toneModule = execFileSync('pactl', ['load-module', 'module-sine-source', 'source_name=e2e_trust_tone', 'frequency=440',
      `source_properties="device.description='${toneName}'"`]).toString().trim();
    program = await startProgram({ env, dataHome });
    program.pages.main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    if (toneModule) execFileSync('pactl', ['unload-module', toneModule]);
    spawnSync('xsetroot', ['-def']);
    for (const folder of [home, chosen, dataHome]) rmSync(folder, { recursive: true, force: true });
  });

  it('the meters measure the chosen microphone and stay still for a silent one', async () => {
    const main = program.pages.main;
    await main.getByRole('button', { name: 'Microphone', exact: true }).click();
    await main.getByRole('menu').getByText(toneName).click();
    // The toolbar meter measures once the user has done something about sound.
    await main.getByTestId('level-meter').click();
    await waitFor('the toolbar meter to light', async () => (await main.locator('[data-testid=level-bar][data-lit=true]').count()) >= 3, 15_000);

    // The setup's meter, on its first opening (the page has no microphone labels yet).
    const level = async () => Number.parseInt((await main.getByTestId('mic-level').textContent()) ?? '0', 10);
    await main.click('#record-stop-btn');
    await waitFor('the setup meter to move with the tone', async () => (await level()) > 0, 20_000);

    await main.getByRole('button', { name: 'Cancel (Esc)' }).last().click();
    await main.getByRole('button', { name: 'Microphone', exact: true }).click();
    await main.getByRole('menu').getByText(defaultSourceName()).click();
    await main.click('#record-stop-btn');
    await sleep(1500);
    let highest = 0;
    for (let i = 0; i < 15; ++i) {
      highest = Math.max(highest, await level());
      await sleep(100);
    }
    assert.equal(highest, 0, 'the silent default microphone shows no level');
    await waitFor('the toolbar meter to go dark', async () => (await main.locator('[data-testid=level-bar][data-lit=true]').count()) === 0, 10_000);
  });

  it('F10 during the countdown cancels: nothing is recorded and no session folder is left', async () => {
    const main = program.pages.main;
    // The setup is open from the test above.
    await main.getByText('Start Recording (Enter)').click();
    await main.getByTestId('countdown-number').waitFor({ timeout: 20_000 });
    assert.equal(sessionsIn(projects).length, 1, 'the prepared session exists during the countdown');
    await main.keyboard.press('F10');
    await main.getByTestId('countdown-number').waitFor({ state: 'detached', timeout: 30_000 });
    await sleep(4000);
    assert.equal((await invokeIn(main, 'get_app_status', {})).value.recording_phase, 'idle');
    assert.deepEqual(sessionsIn(projects), []);
    assert.equal(await main.locator('#record-stop-btn').textContent(), 'Record');
  });

  it('records into a chosen folder: the first frame shows the desktop, and the take is in the library', async () => {
    let main = program.pages.main;
    await main.evaluate((dir) => localStorage.setItem('tv_custom_output_dir', dir), chosen);
    await main.reload();
    await waitFor('the editor after the reload', () => main.$('#record-stop-btn'), 30_000);
    execFileSync('xsetroot', ['-solid', `#${DESKTOP.map((v) => v.toString(16).padStart(2, '0')).join('')}`]);

    await startRecordingThroughScreens(main);
    await sleep(2000);
    xdotool('key', 'F10');
    await waitFor('the editor to show the session', () => main.$('#main-export-btn:not([disabled])'), 60_000);
    const [session] = sessionsIn(chosen);
    assert.ok(session, 'a session folder in the chosen folder');
    await waitFor('the project document', () => existsSync(join(session, 'project.tavletproj')), 20_000);

    const unlike = pointsUnlikeTheDesktop(firstFrame(join(session, 'raw_screen.mp4')));
    assert.deepEqual(unlike, [], 'the first frame shows the desktop where the editor was');

    await main.click('#open-projects-library-btn');
    const name = session.split('/').pop();
    await main.getByTestId('project-card').filter({ hasText: name }).waitFor({ timeout: 30_000 });
    await main.keyboard.press('Escape');
  });

  it('closing the window during a recording finishes and saves it, then quits; the next start lists it', async () => {
    const main = program.pages.main;
    const before = new Set(sessionsIn(chosen));
    await startRecordingThroughScreens(main);
    await sleep(1500);
    assert.equal(spawnSync(windowClose, ['Tavlet']).status, 0, 'the close request was sent');
    let veil = false;
    const exited = await waitFor('the program to finish and quit', async () => {
      if (!veil) veil = await main.getByTestId('processing-veil').isVisible().catch(() => false);
      return (await Promise.race([program.exited, sleep(50).then(() => null)])) ?? null;
    }, 90_000);
    assert.equal(exited.code, 0);
    assert.ok(veil, 'the processing veil showed while the recording was finished');
    const [session] = sessionsIn(chosen).filter((dir) => !before.has(dir));
    assert.ok(session, 'the new session folder');
    assert.ok(existsSync(join(session, 'muxed_screen.mp4')), 'muxed_screen.mp4 was made');
    assert.ok(existsSync(join(session, 'project.tavletproj')), 'the project was written');
    const scenes = JSON.parse(readFileSync(join(session, 'project.tavletproj'), 'utf8')).scenes;
    assert.match(scenes[0].videoSrc, /muxed_screen\.mp4/, 'the project plays the video with its sound');
    await program.stop();

    program = await startProgram({ env, dataHome });
    const listed = await invokeIn(program.pages.main, 'list_recent_projects', {});
    assert.equal(listed.ok, true, JSON.stringify(listed));
    const dirs = listed.value.map((entry) => entry.session_dir);
    assert.ok(dirs.includes(session), `${session} in ${dirs.join(', ')}`);
    assert.deepEqual(pageErrors, []);
  });
});

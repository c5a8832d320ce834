// Recording on a Wayland desktop (headless sway with XWayland, run as an
// unprivileged user): the screen comes through the screen-cast portal (the
// suite's own, sharing a PipeWire test source, since the desktop's real one
// needs a GPU here) and PipeWire. A take through the screens holds the
// source's picture at the chosen rate with the recorder bar at the bottom
// centre and is stopped from the bar without global keys; a portal that
// refuses or is cancelled gives the page's message and no session; where the
// desktop offers global shortcuts, they pause and stop the take.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { isRecording, startProgram, waitFor } from './harness.mjs';
import { pngPixel, startWaylandDesktop } from './wayland.mjs';

const portalScript = resolve(dirname(fileURLToPath(import.meta.url)), '../support/fake_screen_cast_portal.py');
const BACKGROUND = [0x2f, 0x4f, 0x6f];  // the desktop's own colour (wayland_env.sh)

/** A PipeWire video source of one colour, as a compositor's monitor stream would be. */
function startTestSource(desktop, name = 'testscreen') {
  return desktop.service('gst-launch-1.0', ['-q', 'videotestsrc', 'pattern=solid-color',
    'foreground-color=0xff00ff00', 'is-live=true', '!',
    'video/x-raw,format=BGRx,width=1920,height=1080,framerate=30/1', '!', 'pipewiresink', 'mode=provide',
    `stream-properties=props,media.class=Video/Source,node.name=${name}`]);
}

function setPortal(desktop, behaviour) {
  desktop.run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.portal.Desktop',
    '/org/freedesktop/portal/desktop', 'org.tavlet.FakeScreenCast.SetBehaviour', `string:${behaviour}`]);
}

/** Calls a method of the suite's portal's control interface. */
function portalControl(desktop, method, ...args) {
  desktop.run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.portal.Desktop',
    '/org/freedesktop/portal/desktop', `org.tavlet.FakeScreenCast.${method}`, ...args]);
}

/**
 * Record, then the setup's start button, as a user starts a take; the desktop
 * has no sound server, so the microphone question is answered by recording
 * without one. Resolves once `settled` answers truthy.
 */
async function takeThroughScreens(desktop, main, settled) {
  const start = main.getByText('Start Recording (Enter)');
  // A refused take leaves the setup open; otherwise it is opened from the editor.
  if (!(await start.isVisible().catch(() => false))) await main.click('#record-stop-btn');
  const dontSave = main.getByRole('button', { name: "Don't Save" });
  if (await dontSave.isVisible().catch(() => false)) await dontSave.click();
  await start.click();
  const noMicrophone = main.getByRole('button', { name: 'Record without Microphone' });
  try {
    return await waitFor('the take to settle', async () => {
      if (await noMicrophone.isVisible().catch(() => false)) await noMicrophone.click();
      return settled();
    }, 60_000);
  } finally {
    if (process.env.TAVLET_E2E_SCREENSHOTS) {
      writeFileSync(join(process.env.TAVLET_E2E_SCREENSHOTS, `take-${Date.now()}.png`), desktop.screenshot());
    }
  }
}

/** Files anywhere under `videos`: what takes recorded. */
const filesIn = (videos) => readdirSync(videos, { recursive: true, withFileTypes: true }).filter((e) => e.isFile());

/** The XWayland window named `name` while mapped: {x, y, width, height}, else null. */
function xWindow(desktop, name) {
  try {
    const id = desktop.run('xdotool', ['search', '--onlyvisible', '--name', name], { encoding: 'utf8' }).trim();
    const geometry = desktop.run('xdotool', ['getwindowgeometry', id.split('\n')[0]], { encoding: 'utf8' });
    const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(geometry).map(Number);
    const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(geometry).map(Number);
    return { x, y, width, height };
  } catch {
    return null;
  }
}

describe('recording on a Wayland desktop', { timeout: 300_000 }, () => {
  let desktop;
  let program;
  let folders;

  before(async () => {
    desktop = await startWaylandDesktop();
    startTestSource(desktop);
    await waitFor('the test source node',
      () => /node\.name = "testscreen"/.test(desktop.run('pw-cli', ['ls', 'Node'], { encoding: 'utf8' })), 30_000);
    const portal = desktop.service('python3', [desktop.reachable(portalScript)]);
    await waitFor('the screen-cast portal', () => /^ready/m.test(portal.output()), 30_000);
    folders = desktop.userFolders();
    program = await startProgram({ desktop, env: folders.env });
  });
  after(async () => {
    await program?.stop();
    await desktop?.stop();
  });

  it('says once that clicks and keys are withheld without access to the input devices', async () => {
    const { main } = program.pages;
    // There is no readable input device on this machine: the real fallback.
    await main.getByText(/does not let Tavlet read the mouse buttons and keys/).waitFor({ timeout: 60_000 });
    assert.equal(await main.getByText(/add your user to the input group/).count(), 1);
    await main.getByRole('button', { name: 'OK' }).click();
  });

  for (const behaviour of ['refuse', 'cancel']) {
    it(`gives the reason and no session when the portal's dialog ends in "${behaviour}"`, async () => {
      const { main } = program.pages;
      setPortal(desktop, behaviour);
      const messages = main.getByText(/This desktop did not share its screen/);
      // An earlier take's message leaves by itself after a few seconds.
      await waitFor('no message on screen', async () => (await messages.count()) === 0, 60_000);
      await takeThroughScreens(desktop, main, () => messages.first().isVisible());
      assert.equal(await main.getByTestId('countdown-number').count(), 0);
      assert.equal(await isRecording(main), false);
      // Nothing was recorded (the folder the take was prepared in stays empty).
      assert.deepEqual(filesIn(folders.videos).map((e) => e.name), []);
    });
  }

  it('records the shared picture at the chosen rate, with the bar at the bottom centre, paused and stopped from the bar', async () => {
    const { main, overlay } = program.pages;
    setPortal(desktop, 'share');
    const stopped = overlay.evaluate(() => new Promise((resolveStop) => {
      window.__TAVLET_IPC__.listen('recording-stopped', (e) => resolveStop(e.payload));
    }));
    await main.locator('button:not([disabled])', { hasText: '30 FPS' }).first().click();
    await takeThroughScreens(desktop, main, () => isRecording(main));

    const bar = await waitFor('the recorder bar on screen', () => xWindow(desktop, '^Tavlet Recorder Bar$'), 20_000);
    assert.deepEqual(bar, { x: (1920 - 320) / 2, y: 1080 - 44 - 60, width: 320, height: 44 });
    // The editor has left the screen, and the bar took no keyboard focus.
    await waitFor('the editor to leave the screen', () => xWindow(desktop, '^Tavlet$') === null, 20_000);
    assert.equal(await overlay.evaluate(() => document.hasFocus()), false);

    // The compositor shows the bar, with its own controls, where the program put it.
    await waitFor('the bar to run its timer', async () => /0[0-9]:0[2-9]/.test(await overlay.innerText('body')), 20_000);
    const onScreen = async (name) => {
      const box = await overlay.getByRole('button', { name }).boundingBox();
      return { x: Math.round(bar.x + box.x + box.width / 2), y: Math.round(bar.y + box.y + box.height / 2) };
    };
    const click = ({ x, y }) => desktop.run('xdotool', ['mousemove', x, y, 'click', '1']);
    const status = async () => JSON.stringify(await main.evaluate(() => window.__TAVLET_IPC__.invoke('get_app_status')));

    // Real clicks on the bar pause and resume the take: no global key is needed.
    click(await onScreen('Pause'));
    await waitFor('the take to pause', async () => /"is_paused":true/.test(await status()), 20_000);
    click(await onScreen('Resume'));
    await waitFor('the take to resume', async () => /"is_paused":false/.test(await status()), 20_000);
    await waitFor('the running bar', () => overlay.getByRole('button', { name: 'Pause' }).isVisible(), 20_000);

    const stop = await onScreen('Stop');
    const shot = desktop.screenshot();
    if (process.env.TAVLET_E2E_SCREENSHOTS) writeFileSync(join(process.env.TAVLET_E2E_SCREENSHOTS, 'wayland-take.png'), shot);
    assert.deepEqual(pngPixel(shot, 40, 40), BACKGROUND);
    assert.notDeepEqual(pngPixel(shot, stop.x, stop.y), BACKGROUND);

    click(stop);
    const payload = await stopped;
    assert.ok(payload.session_dir, JSON.stringify(payload));
    await waitFor('the recording to end', async () => !(await isRecording(main)), 60_000);

    const video = join(payload.session_dir, 'raw_screen.mp4');
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-count_frames',
      '-show_entries', 'stream=r_frame_rate,nb_read_frames,width,height:format=duration', '-of', 'json', video],
    { encoding: 'utf8' }));
    const stream = probe.streams[0];
    assert.equal(stream.r_frame_rate, '30/1');
    assert.deepEqual([stream.width, stream.height], [1920, 1080]);
    const seconds = Number(probe.format.duration);
    assert.ok(seconds >= 2, `a take of ${seconds} s`);
    // A constant rate: one frame per thirtieth of a second of the file, give or take two.
    assert.ok(Math.abs(Number(stream.nb_read_frames) - seconds * 30) <= 2, JSON.stringify(probe));
    // The source's green, from the first frame to the last, never black.
    for (const at of ['0', String(seconds / 2), String(Math.max(0, seconds - 0.2))]) {
      const frame = execFileSync('ffmpeg', ['-v', 'error', '-ss', at, '-i', video, '-frames:v', '1',
        '-vf', 'crop=2:2:960:540', '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1']);
      const [r, g, b] = frame;
      assert.ok(g > 200 && r < 60 && b < 60, `frame at ${at} s is ${[r, g, b]}`);
    }
  });

  it("pauses, resumes and stops through the desktop's global shortcuts where its portal offers them", async () => {
    const { main, overlay } = program.pages;
    setPortal(desktop, 'share');
    // A source of its own: the test source feeds only its first share.
    startTestSource(desktop, 'keysscreen');
    await waitFor('the second test source node',
      () => /node\.name = "keysscreen"/.test(desktop.run('pw-cli', ['ls', 'Node'], { encoding: 'utf8' })), 30_000);
    portalControl(desktop, 'SetNodeName', 'string:keysscreen');
    portalControl(desktop, 'SetGlobalShortcuts', 'boolean:true');
    const status = async () => main.evaluate(() => window.__TAVLET_IPC__.invoke('get_app_status'));
    try {
      // Bound for the take only: before it, no key reaches the program.
      assert.equal((await status()).global_keys, false);
      await takeThroughScreens(desktop, main, () => isRecording(main));
      await waitFor('the shortcuts to be bound', async () => (await status()).global_keys === true, 30_000);
      // The bar then shows its usual key hint instead of its controls.
      await waitFor('the bar without controls',
        async () => (await overlay.getByRole('button', { name: 'Stop' }).count()) === 0, 20_000);

      portalControl(desktop, 'ActivateShortcut', 'string:toggle-pause');
      await waitFor('the take to pause', async () => (await status()).is_paused === true, 20_000);
      portalControl(desktop, 'ActivateShortcut', 'string:toggle-pause');
      await waitFor('the take to resume', async () => (await status()).is_paused === false, 20_000);
      portalControl(desktop, 'ActivateShortcut', 'string:stop');
      await waitFor('the recording to end', async () => !(await isRecording(main)), 60_000);
      assert.equal((await status()).global_keys, false);
    } finally {
      portalControl(desktop, 'SetGlobalShortcuts', 'boolean:false');
      portalControl(desktop, 'SetNodeName', 'string:testscreen');
    }
  });
});

// The paused recorder bar dragged as a user drags it, under openbox on a
// 1280x800 screen of its own: pressed, held for 0.2 s, then moved fast (450 px
// left and 300 px up in 0.75 s). The bar stays under the pointer from the
// first move, on the first drag of a take as on the next, in two takes.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import {
  isRecording, sleep, startProgram, startRecordingThroughScreens, userFolders, visibleRecorderBar as visibleBar, waitFor, xdotool,
} from './harness.mjs';

const haveOpenbox = spawnSync('openbox', ['--version']).status === 0;

// A display of the given size on a free number; the caller ends it.
async function startDisplay(size) {
  for (let n = 130; n < 200; ++n) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const server = spawn('Xvfb', [`:${n}`, '-screen', '0', `${size}x24`, '+extension', 'RANDR', '-noreset', '-nolisten', 'tcp'],
      { stdio: 'ignore' });
    await waitFor('the display', async () => existsSync(`/tmp/.X11-unix/X${n}`), 15_000);
    return { server, name: `:${n}` };
  }
  throw new Error('no free display number');
}

function barGeometry(bar) {
  const text = xdotool('getwindowgeometry', bar);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(text).map(Number);
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(text).map(Number);
  return { x, y, width, height };
}

// Where the bar stands once it has stopped moving: two equal readings in a row.
async function settledGeometry(bar) {
  let last = barGeometry(bar);
  return waitFor('the bar to settle', async () => {
    await sleep(150);
    const now = barGeometry(bar);
    const same = now.x === last.x && now.y === last.y;
    last = now;
    return same ? now : null;
  }, 10_000);
}

// Pressed at (x, y), held, moved by (dx, dy) in `steps` even steps over
// `durationMs`, then released once the bar has caught up. Answers where the
// bar stood, relative to the pointer, before the release.
async function drag(bar, { x, y, dx, dy, holdMs = 200, durationMs = 750, steps = 15 }) {
  xdotool('mousemove', x, y);
  await sleep(100);
  xdotool('mousedown', 1);
  await sleep(holdMs);
  for (let i = 1; i <= steps; ++i) {
    xdotool('mousemove', Math.round(x + (dx * i) / steps), Math.round(y + (dy * i) / steps));
    await sleep(durationMs / steps);
  }
  const landed = await settledGeometry(bar);
  xdotool('mouseup', 1);
  return landed;
}

describe('the paused recorder bar under openbox', { timeout: 180_000, skip: haveOpenbox ? false : 'needs openbox' }, () => {
  let program;
  let openbox;
  let display;
  const outerDisplay = process.env.DISPLAY;
  const { env, remove } = userFolders('drag');

  before(async () => {
    // This file's process talks to its own display from here on: the program,
    // openbox and every xdotool call.
    display = await startDisplay('1280x800');
    process.env.DISPLAY = display.name;
    openbox = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
    await waitFor('openbox to manage the screen', async () =>
      /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(execFileSync('xprop', ['-root'], { encoding: 'utf8' })), 15_000);
    program = await startProgram({ env });
  });
  after(async () => {
    await program?.stop();
    openbox?.kill('SIGTERM');
    display?.server.kill('SIGTERM');
    process.env.DISPLAY = outerDisplay;
    remove();
  });

  it('follows a fast drag from its first move, the first time and the next, in two takes', async () => {
    const { main, overlay } = program.pages;
    for (const take of [1, 2]) {
      await startRecordingThroughScreens(main);
      const bar = await waitFor('the visible bar', async () => visibleBar(), 15_000);
      await sleep(1000);
      xdotool('key', 'F9');
      await waitFor('the paused bar', async () => /PAUSED/.test(await overlay.innerText('body')), 10_000);
      // The paused bar takes the pointer once it no longer lets clicks
      // through: its page sees the pointer move over it.
      await overlay.evaluate(() => {
        window.__pointerSeen = false;
        window.addEventListener('mousemove', () => { window.__pointerSeen = true; });
      });
      let nudge = 0;
      await waitFor('the bar to take the pointer', async () => {
        const { x, y } = barGeometry(bar);
        nudge = 1 - nudge;
        xdotool('mousemove', x + 40 + nudge, y + 22);
        return overlay.evaluate(() => window.__pointerSeen);
      }, 10_000);

      const moves = [
        { dx: -450, dy: -300 },
        { dx: 300, dy: 200 },
      ];
      for (const [index, { dx, dy }] of moves.entries()) {
        const start = await settledGeometry(bar);
        // Grabbed on the "PAUSED" label, 40 px from the left end.
        const grab = { x: start.x + 40, y: start.y + 22 };
        const landed = await drag(bar, { ...grab, dx, dy });
        const pointer = { x: grab.x + dx, y: grab.y + dy };
        const where = `take ${take}, drag ${index + 1}: bar at ${landed.x},${landed.y} (was ${start.x},${start.y}), pointer at ${pointer.x},${pointer.y}`;
        // Under the pointer, at the spot it was grabbed (a few pixels of
        // rounding allowed; a jump is hundreds).
        assert.ok(Math.abs(landed.x + 40 - pointer.x) <= 4 && Math.abs(landed.y + 22 - pointer.y) <= 4, where);
      }
      xdotool('key', 'F10');
      await waitFor('the bar to hide', async () => visibleBar() === 0, 60_000);
      await waitFor('the take to end', async () => !(await isRecording(main)), 60_000);
    }
  });
});

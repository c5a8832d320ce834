// The program's own windows are not in its recordings: over a green window
// that fills the screen, a recording started through the screens holds only
// green after a pause and before and after the recorder bar is moved, and its
// first frame shows neither the editor nor a window manager's minimise
// animation of it. Once on the bare display and once under openbox.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  executable, sleep, startProgram, startRecordingThroughScreens, userFolders, visibleRecorderBar as visibleBar, waitFor, xdotool,
} from './harness.mjs';

const solidWindowPath = join(dirname(executable), 'tests/e2e/solid_window');
const haveOpenbox = spawnSync('openbox', ['--version']).status === 0;

function barGeometry(bar) {
  const text = xdotool('getwindowgeometry', bar);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(text).map(Number);
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(text).map(Number);
  return { x, y, width, height };
}

// The screen itself, as RGB bytes of the rectangle (FFmpeg's X11 grab).
function screenNow({ x, y, width, height }) {
  return execFileSync('ffmpeg', ['-v', 'error', '-f', 'x11grab', '-video_size', `${width}x${height}`,
    '-i', `${process.env.DISPLAY}+${x},${y}`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
}

// The frame at `seconds` of the video as RGB bytes (1920 x 1080).
function frameAt(file, seconds) {
  return execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1',
    '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 16 << 20 });
}

// The video's length in seconds (its container's).
function videoSeconds(file) {
  return Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file],
    { encoding: 'utf8' }).trim());
}

// Pixels of `rgb` (`stride` pixels a row) inside the rectangle that are not
// green, and where the first of them lies.
function notGreen(rgb, { x, y, width, height }, stride = 1920) {
  let count = 0;
  let first = null;
  for (let row = Math.max(y, 0); row < Math.min(y + height, 1080); ++row) {
    for (let col = Math.max(x, 0); col < Math.min(x + width, 1920); ++col) {
      const at = (row * stride + col) * 3;
      if (!(rgb[at + 1] >= 200 && rgb[at] <= 60 && rgb[at + 2] <= 60)) {
        count += 1;
        first ??= `${col},${row} = ${rgb[at]},${rgb[at + 1]},${rgb[at + 2]}`;
      }
    }
  }
  return { count, first };
}

const wholeScreen = { x: 0, y: 0, width: 1920, height: 1080 };

for (const windowManager of [false, true]) {
  const name = windowManager ? 'under openbox' : 'without a window manager';
  const skip = !existsSync(solidWindowPath) ? 'needs the built solid_window'
    : windowManager && !haveOpenbox ? 'needs openbox' : false;

  describe(`the recorder bar is not in the recording, ${name}`, { timeout: 180_000, skip }, () => {
    let program;
    let green;
    let openbox;
    const { videos, env, remove } = userFolders('exclusion');

    before(async () => {
      if (windowManager) {
        openbox = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
        await waitFor('openbox to manage the screen', async () =>
          /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(execFileSync('xprop', ['-root'], { encoding: 'utf8' })), 15_000);
      }
      green = spawn(solidWindowPath, ['00ff00'], { stdio: ['ignore', 'pipe', 'inherit'] });
      await new Promise((resolve) => green.stdout.once('data', resolve));
      program = await startProgram({ env });
    });
    after(async () => {
      await program?.stop();
      openbox?.kill('SIGTERM');
      green?.kill('SIGTERM');
      remove();
    });

    it('holds no pixel of the bar at 2 s and at 4 s, paused and resumed before, moved in between', async () => {
      const main = program.pages.main;
      await startRecordingThroughScreens(main);
      const started = Date.now();
      const bar = await waitFor('the visible bar', async () => visibleBar(), 10_000);
      const first = barGeometry(bar);
      assert.deepEqual([first.width, first.height], [320, 44]);

      // Paused for a second and resumed (F9): the paused bar, then the running one again.
      await sleep(Math.max(0, 1000 - (Date.now() - started)));
      xdotool('key', 'F9');
      await waitFor('the paused bar', async () => /PAUSED/.test(await program.pages.overlay.innerText('body')), 10_000);
      const pausedAt = Date.now();
      await sleep(1000);
      xdotool('key', 'F9');
      await waitFor('the running bar', async () => !/PAUSED/.test(await program.pages.overlay.innerText('body')), 10_000);
      const pausedMs = Date.now() - pausedAt;

      // Moved once, between the two frames looked at.
      await sleep(Math.max(0, 3000 + pausedMs - (Date.now() - started)));
      xdotool('windowmove', bar, 300, 200);
      const moved = await waitFor('the bar to move', async () => {
        const now = barGeometry(bar);
        return now.x !== first.x || now.y !== first.y ? now : null;
      }, 5_000);
      // The bar is on the screen all the while.
      const shown = notGreen(screenNow(moved), { x: 0, y: 0, width: moved.width, height: moved.height }, moved.width);
      assert.ok(shown.count > 0, 'the bar is not on the screen');
      await sleep(Math.max(0, 5500 + pausedMs - (Date.now() - started)));
      xdotool('key', 'F10');

      const raw = await waitFor('the finished screen video', async () => {
        const root = join(videos, 'Tavlet');
        const dirs = existsSync(root) ? readdirSync(root).map((d) => join(root, d)) : [];
        return dirs.map((d) => join(d, 'raw_screen.mp4')).find((f) => existsSync(f)) ?? null;
      }, 60_000);
      await waitFor('the recording file to be complete', async () => !existsSync(raw.replace(/\.mp4$/, '.recording.mp4')), 30_000);

      // A writer starved of the cores leaves a video shorter than the take (it
      // tops up only a few frames at the stop); its last frame is still from
      // after the move, so the late look falls no later than that.
      const length = videoSeconds(raw);
      assert.ok(length >= 1, `the screen video holds ${length} s`);
      for (const [seconds, place] of [[Math.min(2, length / 2), first], [Math.min(4, length - 0.1), moved]]) {
        const frame = frameAt(raw, seconds);
        assert.equal(frame.length, 1920 * 1080 * 3, `no frame at ${seconds} s of ${length} s`);
        const atBar = notGreen(frame, place);
        assert.equal(atBar.count, 0, `${seconds} s: ${atBar.count} pixels of ${JSON.stringify(place)} are not green, first ${atBar.first}`);
        const anywhere = notGreen(frame, wholeScreen);
        assert.equal(anywhere.count, 0, `${seconds} s: ${anywhere.count} pixels are not green, first ${anywhere.first}`);
      }
      // The first frame: the editor and its way off the screen are gone.
      const opening = notGreen(frameAt(raw, 0), wholeScreen);
      assert.equal(opening.count, 0, `first frame: ${opening.count} pixels are not green, first ${opening.first}`);
    });
  });
}

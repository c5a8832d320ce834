// The recorder bar on the real display: a running timer pill at the bottom
// centre that clicks fall through while recording, a bar that takes the
// pointer while paused, and Stop on the paused bar ending the recording.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram, visibleRecorderBar as visibleBar, waitFor, xdotool } from './harness.mjs';


function windowUnderPointer(x, y) {
  xdotool('mousemove', x, y);
  const shell = xdotool('getmouselocation', '--shell');
  return Number(/WINDOW=(\d+)/.exec(shell)?.[1] ?? 0);
}

describe('the recorder bar during a recording', { timeout: 120_000 }, () => {
  let program;
  const folder = mkdtempSync(join(tmpdir(), 'tavlet-e2e-bar-'));
  const config = { source_id: 'display_0', system_audio: false, fps: 30, mic_device_id: null, output_path: folder };

  before(async () => { program = await startProgram(); });
  after(async () => {
    await program?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it('shows a running timer at the bottom centre, lets clicks through, pauses and stops from the bar', async () => {
    const { main, overlay } = program.pages;
    assert.equal((await invokeIn(main, 'prepare_recording', { config })).ok, true);
    assert.deepEqual(await invokeIn(main, 'start_recording', { config }), { ok: true, value: null });

    const bar = await waitFor('the visible bar', async () => visibleBar(), 15_000);
    await waitFor('the timer to run', async () => /^0[0-9]:0[2-9]$/.test((await overlay.innerText('body')).trim()), 15_000);
    const geometry = xdotool('getwindowgeometry', bar);
    const [, x, y] = /Position: (\d+),(\d+)/.exec(geometry).map(Number);
    const [, w, h] = /Geometry: (\d+)x(\d+)/.exec(geometry).map(Number);
    assert.deepEqual([w, h], [320, 44]);
    assert.equal(x, Math.round((1920 - 320) / 2));
    assert.equal(y, 1080 - 44 - 60);

    // While recording the pill is click-through: the pointer over it finds the window below.
    assert.notEqual(windowUnderPointer(x + 160, y + 22), bar);

    // Paused, the bar takes the pointer and offers Stop.
    assert.equal((await invokeIn(main, 'pause_recording', {})).ok, true);
    await waitFor('the paused bar', async () => /PAUSED/.test(await overlay.innerText('body')), 10_000);
    await waitFor('the bar to take the pointer', async () => windowUnderPointer(x + 40, y + 22) === bar, 10_000);

    const stopped = overlay.evaluate(() => new Promise((resolve) => {
      window.__TAVLET_IPC__.listen('recording-stopped', (e) => resolve(e.payload));
    }));
    await overlay.getByRole('button', { name: /stop/i }).click();
    const payload = await stopped;
    assert.ok(payload.session_dir, JSON.stringify(payload));
    await waitFor('the bar to hide', async () => visibleBar() === 0, 15_000);
  });
});

// One running program per data folder: a second start hands its request to
// the first (which brings its editor forward) and ends; a start with another
// data folder (as every other test here makes) runs beside it.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, before, describe, it } from 'node:test';

import { executable, sleep, startProgram, waitFor } from './harness.mjs';

function startSecond(dataHome) {
  const env = { ...process.env, XDG_DATA_HOME: dataHome, QTWEBENGINE_REMOTE_DEBUGGING: '127.0.0.1:1' };
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const child = spawn(executable, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));
  return { child, exited, output: () => output };
}

describe('a second start on the same data folder', () => {
  let first;
  before(async () => {
    first = await startProgram();
  });
  after(async () => {
    await first?.stop();
  });

  it('ends at once, and the running program brings its editor forward', async () => {
    const main = first.pages.main;
    // Another window takes the keyboard: the root window of the display.
    execFileSync('xdotool', ['windowfocus', '--sync', execFileSync('xdotool', ['search', '--maxdepth', '0', '--name', '']).toString().trim().split('\n')[0]]);
    await waitFor('the editor to lose the focus', () => main.evaluate(() => !document.hasFocus()), 5000);

    const started = Date.now();
    const second = startSecond(first.dataHome);
    const result = await Promise.race([second.exited, sleep(15_000).then(() => null)]);
    if (!result) second.child.kill('SIGKILL');
    assert.ok(result, `the second start did not end:\n${second.output()}`);
    assert.deepEqual(result, { code: 0, signal: null }, second.output());
    assert.ok(Date.now() - started < 10_000);
    assert.match(second.output(), /already running: its window was brought forward/);

    await waitFor('the first program to take the request', () => /handed over/.test(first.output()), 5000);
    await waitFor('the editor to be focused again', () => main.evaluate(() => document.hasFocus()), 5000);
    // The first program goes on serving its pages.
    assert.equal(await main.evaluate(() => window.__TAVLET_IPC__.invoke('get_app_status').then((s) => s.is_recording)), false);
  });
});

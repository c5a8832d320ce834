// One running program per data folder: a second start hands its request to
// the first (which brings its editor forward) and ends; a start with another
// data folder (as every other test here makes) runs beside it.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, statSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { executable, sleep, startProgram, waitFor } from './harness.mjs';

// `wrapper`: a command line the program is started through.
function startSecond(dataHome, wrapper = []) {
  const env = { ...process.env, XDG_DATA_HOME: dataHome, QTWEBENGINE_REMOTE_DEBUGGING: '127.0.0.1:1' };
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const command = [...wrapper, executable];
  const child = spawn(command[0], command.slice(1), { env, stdio: ['ignore', 'pipe', 'pipe'] });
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

    const second = startSecond(first.dataHome);
    // A second start that did not hand over would stay open for good; a
    // minute tells that apart from a slow machine's start.
    const result = await Promise.race([second.exited, sleep(60_000).then(() => null)]);
    if (!result) second.child.kill('SIGKILL');
    assert.ok(result, `the second start did not end:\n${second.output()}`);
    assert.deepEqual(result, { code: 0, signal: null }, second.output());
    assert.match(second.output(), /already running: its window was brought forward/);

    await waitFor('the first program to take the request', () => /handed over/.test(first.output()), 5000);
    await waitFor('the editor to be focused again', () => main.evaluate(() => document.hasFocus()), 5000);
    // The first program goes on serving its pages.
    assert.equal(await main.evaluate(() => window.__TAVLET_IPC__.invoke('get_app_status').then((s) => s.is_recording)), false);
  });
});

describe('the single-instance lock', () => {
  it('lies in a folder only the user can enter, out of another user\'s reach', async () => {
    const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-e2e-lock-'));
    chmodSync(dataHome, 0o755);
    const program = await startProgram({ dataHome });
    try {
      const folder = join(dataHome, 'com.tavlet.app', 'instance');
      assert.equal(statSync(folder).mode & 0o777, 0o700);
      // Another local user cannot take the lock (and so keep the owner's program from starting).
      if (process.getuid?.() === 0) {
        for (const lock of [join(folder, 'instance.lock'), join(dataHome, 'com.tavlet.app', 'instance.lock')]) {
          const other = spawnSync('setpriv', ['--reuid=nobody', '--regid=nogroup', '--clear-groups', 'flock', '-n', '-s', lock, 'true']);
          assert.notEqual(other.status, 0, lock);
        }
      }
    } finally {
      await program.stop();
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it('refuses to start, and says why, when the lock is a planted link', async () => {
    const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-e2e-lock-'));
    const data = join(dataHome, 'com.tavlet.app');
    mkdirSync(join(data, 'instance'), { recursive: true, mode: 0o700 });
    for (const lock of [join(data, 'instance.lock'), join(data, 'instance', 'instance.lock')]) symlinkSync(join(dataHome, 'planted'), lock);
    const start = startSecond(dataHome);
    try {
      const shown = await Promise.race([
        waitFor('the lock error', () => /Cannot take the single-instance lock/.test(start.output()), 20_000).then(() => true),
        start.exited.then(() => false),
      ]).catch(() => false);
      assert.equal(shown, true, start.output());
    } finally {
      start.child.kill('SIGKILL');
      await start.exited;
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it('ends at SIGTERM (a logout) while it shows why it cannot start, whatever its launcher ignored', async () => {
    const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-e2e-lock-'));
    const data = join(dataHome, 'com.tavlet.app');
    mkdirSync(join(data, 'instance'), { recursive: true, mode: 0o700 });
    symlinkSync(join(dataHome, 'planted'), join(data, 'instance', 'instance.lock'));
    // Some launchers start programs with SIGTERM ignored; the program inherits that.
    const start = startSecond(dataHome, ['/bin/sh', '-c', 'trap "" TERM; exec "$0"']);
    try {
      await waitFor('the lock error', () => /Cannot take the single-instance lock/.test(start.output()), 20_000);
      start.child.kill('SIGTERM');
      // A box that ignored the signal would stay open for good.
      const result = await Promise.race([start.exited, sleep(20_000).then(() => null)]);
      assert.ok(result, `the program did not end at SIGTERM:\n${start.output()}`);
    } finally {
      start.child.kill('SIGKILL');
      await start.exited;
      rmSync(dataHome, { recursive: true, force: true });
    }
  });
});


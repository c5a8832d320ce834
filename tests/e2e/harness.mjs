// Starts the real program with its remote-debugging port and attaches to its
// three pages over the DevTools protocol (the engine is Chromium 102, which
// this Playwright version still speaks to).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const executable = process.env.TAVLET_EXECUTABLE ?? join(sourceDir, 'build/tavlet');

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `probe` until it answers something truthy; a throwing probe counts as not yet. */
export async function waitFor(what, probe, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await sleep(200);
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError}` : ''}`);
}

/**
 * Starts the program, with `env` added to its environment (and, with
 * `wrapper`, as the last argument of that command line instead of directly).
 * Returns { pages: {main, overlay, recording_border}, pid, dataHome, output(), stop() }.
 * A `dataHome` given (to start again on the data of an earlier run) is the
 * caller's to remove; otherwise a fresh one is made and removed by stop().
 */
export async function startProgram({ env: extraEnv = {}, dataHome: givenDataHome, wrapper = [] } = {}) {
  if (!process.env.DISPLAY) throw new Error('the end-to-end tests need an X display (scripts/test starts Xvfb)');
  const port = await freePort();
  const dataHome = givenDataHome ?? mkdtempSync(join(tmpdir(), 'tavlet-e2e-'));
  const removeDataHome = () => {
    if (!givenDataHome) rmSync(dataHome, { recursive: true, force: true });
  };
  const env = {
    ...process.env,
    XDG_DATA_HOME: dataHome,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    ...extraEnv,
  };
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const command = [...wrapper, executable];
  const child = spawn(command[0], command.slice(1), { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));

  const endpoint = `http://127.0.0.1:${port}`;
  let browser;
  try {
    await waitFor('the remote-debugging port', async () => (await fetch(`${endpoint}/json/version`)).ok, 60_000);
    browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
    const pages = await waitFor('three pages with the bridge', async () => {
      const found = {};
      for (const context of browser.contexts()) {
        for (const page of context.pages()) {
          const label = await page.evaluate(() => window.__TAVLET_IPC__?.label ?? null).catch(() => null);
          if (label) found[label] = page;
        }
      }
      return Object.keys(found).length === 3 ? found : null;
    }, 60_000);
    return {
      pages,
      pid: child.pid,
      dataHome,
      exited,
      output: () => output,
      async stop() {
        await browser.close().catch(() => {});
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
        await Promise.race([exited, sleep(10_000)]);
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        removeDataHome();
      },
    };
  } catch (error) {
    child.kill('SIGKILL');
    removeDataHome();
    throw new Error(`${error.message}\n--- program output ---\n${output}`);
  }
}

/** Runs invoke in a page; resolves to {ok, value} or {ok: false, error}. */
export function invokeIn(page, cmd, args) {
  return page.evaluate(
    ([c, a]) => window.__TAVLET_IPC__.invoke(c, a).then(
      (value) => ({ ok: true, value }),
      (error) => ({ ok: false, error }),
    ),
    [cmd, args],
  );
}

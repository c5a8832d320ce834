// Starts the real program with its remote-debugging port and attaches to its
// three pages over the DevTools protocol (the engine is Chromium 102, which
// this Playwright version still speaks to).
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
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

// The least bound of any wait. A wait returns as soon as its condition holds,
// so a generous bound costs a passing test nothing, while a bound sized for a
// quiet machine fails a correct test on two busy cores (CI's smallest).
const LEAST_WAIT_MS = 30_000;

/**
 * Polls `probe` until it answers something truthy; a throwing probe counts as
 * not yet. `timeoutMs` below LEAST_WAIT_MS is raised to it.
 */
export async function waitFor(what, probe, timeoutMs) {
  const deadline = Date.now() + Math.max(timeoutMs, LEAST_WAIT_MS);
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
 * With `desktop` (from wayland.mjs) it runs inside that Wayland desktop as
 * the desktop's user, with the desktop's environment instead of ours.
 * Returns { pages: {main, overlay, recording_border}, pid, dataHome, output(), stop() }.
 * A `dataHome` given (to start again on the data of an earlier run) is the
 * caller's to remove; otherwise a fresh one is made and removed by stop().
 */
export async function startProgram({ env: extraEnv = {}, dataHome: givenDataHome, wrapper = [], desktop } = {}) {
  if (!desktop && !process.env.DISPLAY) {
    throw new Error('the end-to-end tests need an X display (scripts/test starts Xvfb)');
  }
  const port = await freePort();
  const dataHome = givenDataHome ?? (desktop ? desktop.folder('data') : mkdtempSync(join(tmpdir(), 'tavlet-e2e-')));
  const removeDataHome = () => {
    if (!givenDataHome) rmSync(dataHome, { recursive: true, force: true });
  };
  const env = {
    ...(desktop ? desktop.env : process.env),
    XDG_DATA_HOME: dataHome,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    ...extraEnv,
  };
  // The engine's sandbox needs privileges neither root nor the desktop's user has here.
  if (desktop || (process.getuid && process.getuid() === 0)) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const command = desktop ? [...desktop.asUser, ...wrapper, desktop.reachable(executable)] : [...wrapper, executable];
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

/** xdotool's answer, trimmed; it exits 1 (and this throws) when a search matches nothing. */
export const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

/** The recorder bar's X window id while it is mapped, else 0. */
export function visibleRecorderBar() {
  try {
    return Number(xdotool('search', '--onlyvisible', '--name', '^Tavlet Recorder Bar$').split('\n')[0]) || 0;
  } catch {
    return 0;
  }
}

/**
 * A fresh home for one test file: its Videos folder is the one the user-dirs
 * configuration names, so recordings land inside it. `env` is what the
 * program needs to see it (and the test sound server's cookie, which lives
 * under the usual configuration folder).
 */
export function userFolders(prefix) {
  const home = mkdtempSync(join(tmpdir(), `tavlet-e2e-${prefix}-`));
  const videos = join(home, 'Videos');
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
  const env = { XDG_CONFIG_HOME: join(home, 'config') };
  const cookie = join(process.env.HOME ?? '', '.config', 'pulse', 'cookie');
  if (existsSync(cookie)) env.PULSE_COOKIE = cookie;
  return { home, videos, env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

/** True while the program records (or is paused in a recording). */
export async function isRecording(page) {
  return /"is_recording":true/.test(JSON.stringify(await page.evaluate(() => window.__TAVLET_IPC__.invoke('get_app_status'))));
}

/**
 * A recording started as a user starts one: Record, "Don't Save" when an open
 * project asks, then the setup's start button; resolves once the native side records.
 */
export async function startRecordingThroughScreens(main) {
  await main.click('#record-stop-btn');
  const dontSave = main.getByRole('button', { name: "Don't Save" });
  if (await dontSave.isVisible().catch(() => false)) await dontSave.click();
  await main.getByText('Start Recording (Enter)').click();
  await waitFor('the recording to start', () => isRecording(main), 30_000);
}

/**
 * Writes `session`'s project document for a single recorded scene of
 * `durationMs` on its muxed_screen.mp4; `fields` add to it or replace its
 * defaults (no zooms, no cuts, the whole length kept).
 */
export function writeProjectDocument(session, { id, name, durationMs, ...fields }) {
  const video = join(session, 'muxed_screen.mp4');
  writeFileSync(join(session, 'project.tavletproj'), JSON.stringify({
    version: '1.0.0',
    id,
    name,
    sessionDir: session,
    scenes: [{ id: 's1', sessionDir: session, type: 'record', videoSrc: video, audioSrc: '', webcamSrc: '', durationMs, events: [] }],
    keyframes: [],
    cuts: [],
    trimRange: { inTimeMs: 0, outTimeMs: durationMs },
    ...fields,
  }, null, 2));
}

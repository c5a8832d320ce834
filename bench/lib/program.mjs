// The real program for the benchmarks that drive it over its remote-debugging port.
import { spawn } from 'node:child_process';
import { createWriteStream } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const { chromium } = createRequire(join(sourceDir, 'tests/e2e/package.json'))('playwright-core');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// TAVLET_BENCH_SMOKE=1 is the suite's smoke run: it proves a bench still runs
// and reads no figure, so the pauses that let the program settle before a
// figure shrink to a tenth of a second.
export const smoke = process.env.TAVLET_BENCH_SMOKE === '1';
export const settle = (ms) => sleep(smoke ? Math.min(ms, 100) : ms);

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

/**
 * Starts `executable` with its own data and config folders under `home`,
 * pinned to `cpus` when given (taskset execs it in place, so the pid is the
 * program's); resolves once the main page shows the editor. With `logFile`,
 * the program's output lines go there, each after its arrival time
 * (Date.now(), ms), so stages can be timed against the bench's own clock.
 */
export async function startProgram({ executable, home, cpus, killAfterMs = 5000, logFile }) {
  const port = await freePort();
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  };
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const [command, args] = cpus ? ['taskset', ['-c', cpus, executable]] : [executable, []];
  const child = spawn(command, args, { env, stdio: logFile ? ['ignore', 'pipe', 'pipe'] : 'ignore' });
  const log = logFile ? createWriteStream(logFile, { flags: 'a' }) : null;
  if (log) {
    for (const stream of [child.stdout, child.stderr]) {
      let rest = '';
      stream.setEncoding('utf8');
      stream.on('data', (chunk) => {
        const lines = (rest + chunk).split('\n');
        rest = lines.pop();
        const at = Date.now();
        for (const line of lines) log.write(`${at} ${line}\n`);
      });
    }
  }
  const exited = new Promise((r) => child.on('exit', r));
  let browser;
  const stop = async () => {
    await browser?.close().catch(() => {});
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), killAfterMs);
    await exited;
    clearTimeout(timer);
    log?.end();
  };
  try {
    const deadline = Date.now() + 60_000;
    while (Date.now() < deadline) {
      try {
        if ((await fetch(`http://127.0.0.1:${port}/json/version`)).ok) break;
      } catch {}
      await sleep(100);
    }
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true });
    let main = null;
    while (!main && Date.now() < deadline) {
      for (const context of browser.contexts()) {
        for (const page of context.pages()) {
          const label = await page.evaluate(() => window.__TAVLET_IPC__?.label ?? null).catch(() => null);
          if (label === 'main') main = page;
        }
      }
      if (!main) await sleep(200);
    }
    if (!main) throw new Error('the main page did not come up within a minute');
    await main.waitForSelector('#app-shell', { timeout: 30_000 });
    return { main, pid: child.pid, stop, log };
  } catch (error) {
    await stop();
    throw error;
  }
}

/// <reference types="@vitest/browser/providers/playwright" />
// Tests that need a real browser (canvas pixels, media elements, camera streams)
// run in Debian's Chromium, driven by Playwright without a browser of its own.
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import react from '@vitejs/plugin-react';
import type { BrowserCommand } from 'vitest/node';
import { defineConfig } from 'vitest/config';

const buildDir = process.env.TAVLET_BUILD_DIR ?? resolve(__dirname, '..', 'build');
// Inside the project, where the test server may serve the frames from.
const scratch = resolve(__dirname, 'node_modules', '.tavlet-parity');
rmSync(scratch, { recursive: true, force: true });
mkdirSync(scratch, { recursive: true });

/**
 * The export's composed frames for the parity test: the native tool composes
 * the request's instants into raw RGBA files, which the page then fetches.
 */
const composeNativeFrames: BrowserCommand<[request: Record<string, unknown>, pictures: Record<string, string>]> = async (
  _context,
  request,
  pictures,
) => {
  const dir = mkdtempSync(join(scratch, 'frames-'));
  const files: Record<string, string> = {};
  for (const [name, base64] of Object.entries(pictures)) {
    files[name] = join(dir, `${name}.rgba`);
    writeFileSync(files[name], Buffer.from(base64, 'base64'));
  }
  const requestPath = join(dir, 'request.json');
  writeFileSync(requestPath, JSON.stringify({ ...request, ...files, out_dir: dir }));
  const tool = join(buildDir, 'tests', 'parity', 'parity_frames');
  const answer = await new Promise<string>((done, failed) =>
    execFile(tool, [requestPath], { maxBuffer: 1 << 20 }, (error, stdout, stderr) =>
      error ? failed(new Error(`${tool} failed: ${stderr || error.message}`)) : done(stdout),
    ),
  );
  const { width, height } = JSON.parse(answer) as { width: number; height: number };
  return { width, height, dir: `/@fs${dir}` };
};

/**
 * A real turn of the mouse wheel at (x, y) of the test's page: a wheel event
 * made in the page scrolls nothing, the browser's own does.
 */
const wheelAt: BrowserCommand<[x: number, y: number, deltaY: number]> = async (context, x, y, deltaY) => {
  if (context.provider.name !== 'playwright') throw new Error('the wheel needs the Playwright provider');
  const frame = await context.frame();
  const box = await (await frame.frameElement()).boundingBox();
  if (!box) throw new Error('the test page has no box');
  const scale = box.width / (await frame.evaluate(() => window.innerWidth));
  await context.page.mouse.move(box.x + x * scale, box.y + y * scale);
  await context.page.mouse.wheel(0, deltaY);
};

export default defineConfig({
  plugins: [react()],
  test: {
    include: ['src/**/*.browser.test.ts', 'src/**/*.browser.test.tsx'],
    setupFiles: ['src/testing/patience.test-support.ts'],
    // As in the Node tests: waits are on events, and a busy two-core machine
    // must not fail a test on its speed alone.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    expect: { poll: { timeout: 15_000 } },
    browser: {
      enabled: true,
      headless: true,
      provider: 'playwright',
      name: 'chromium',
      commands: { composeNativeFrames, wheelAt },
      providerOptions: {
        launch: {
          executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
          args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--no-first-run',
            '--use-fake-device-for-media-stream',
            '--use-fake-ui-for-media-stream',
            '--autoplay-policy=no-user-gesture-required',
          ],
        },
      },
    },
  },
});

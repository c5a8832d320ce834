// Comparing what the preview shows with what an export holds: still shots of
// the preview's canvas, the export run through its dialog, and frames of
// either read as raw RGB at one size.
import { execFileSync } from 'node:child_process';

import { sleep, waitFor, xdotool } from './harness.mjs';

export { xdotool };

/** Raw RGB bytes of a PNG or of one frame of a video, scaled to width x height. */
export function rgb(args, width, height, { input, select = '' } = {}) {
  return execFileSync('ffmpeg', ['-v', 'error', ...args, '-vf', `${select}scale=${width}:${height}:flags=area,format=rgb24`,
    '-frames:v', '1', '-f', 'rawvideo', '-'], { input, maxBuffer: 64 << 20 });
}

/** Mean absolute difference per channel over the frame and over its worst 64 x 64 block. */
export function difference(a, b, width, height) {
  const blocksX = Math.ceil(width / 64);
  const sums = new Float64Array(blocksX * Math.ceil(height / 64));
  const counts = new Float64Array(sums.length);
  let total = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      const d = Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
      total += d;
      const block = Math.floor(y / 64) * blocksX + Math.floor(x / 64);
      sums[block] += d;
      counts[block] += 3;
    }
  }
  let worstBlock = 0;
  for (let k = 0; k < sums.length; k++) worstBlock = Math.max(worstBlock, sums[k] / counts[k]);
  return { mean: total / (width * height * 3), worstBlock };
}

/** What the parity of preview and export allows, per channel on 0..255. */
export const PARITY_BOUNDS = { mean: 5, worstBlock: 28 };

/** Width and height of a PNG. */
export function pngSize(png) {
  return execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=width,height', '-of', 'csv=p=0', '-i', 'pipe:0'],
    { input: png, encoding: 'utf8' }).trim().split(',').map(Number);
}

/**
 * The page's own screenshot of the canvas once two in a row are the same: the
 * springs move on after a seek until they settle, then frames stop. (The
 * canvas's pixels cannot be read back: it draws media of another origin.)
 */
export function stillShot(canvas, what) {
  let previous = null;
  return waitFor(`a still preview ${what}`, async () => {
    await sleep(400);
    const png = await canvas.screenshot();
    const same = previous !== null && previous.equals(png);
    previous = png;
    return same ? png : null;
  }, 20_000);
}

/** Runs the export dialog at 1080p60 into `output` (typed into the native save dialog). */
export async function exportThroughDialog(main, output, { timeoutMs = 120_000 } = {}) {
  await main.click('#main-export-btn');
  await main.selectOption('#export-resolution', '1080p');
  await main.selectOption('#export-fps', '60');
  await main.getByRole('button', { name: 'Export', exact: true }).last().click();
  await waitFor('the save dialog', async () => xdotool('search', '--onlyvisible', '--name', 'Save Exported Video').trim(), 20_000);
  await sleep(500);
  xdotool('key', 'ctrl+a');
  xdotool('type', '--delay', '20', output);
  xdotool('key', 'Return');
  await waitFor('the export to complete', () => main.$('text=Export Complete'), timeoutMs);
}

/** The preview's still shot against the 60 fps export's frame at `outputMs`. */
export function compareWithExport(shot, output, outputMs) {
  const [width, height] = pngSize(shot);
  const frame = Math.round((outputMs * 60) / 1000);
  const exported = rgb(['-i', output], width, height, { select: `select=eq(n\\,${frame}),` });
  const shown = rgb(['-f', 'png_pipe', '-i', 'pipe:0'], width, height, { input: shot });
  return { width, height, ...difference(shown, exported, width, height) };
}

/**
 * Opens the project named `name` from the library and fills the screen with
 * the editor (the larger the canvas, the finer a comparison); answers the
 * preview's canvas.
 */
export async function openFullScreenEditor(main, name) {
  await main.click('#open-projects-library-btn');
  await main.getByText(name).first().click();
  await waitFor('the edit view', () => main.$('#main-export-btn:not([disabled]) >> xpath=//ancestor::*[@id="app-shell"]//canvas'), 30_000);
  for (const id of xdotool('search', '--onlyvisible', '--name', '^Tavlet$').trim().split('\n')) xdotool('windowsize', id, 1920, 1080);
  await sleep(1000);
  return main.locator('#app-shell canvas').first();
}

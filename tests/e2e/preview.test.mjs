// The live preview in the real program: a session opened from the projects
// library plays its H.264 video inside the card, and a scrub shows the frame
// of that time.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startProgram, waitFor } from './harness.mjs';

// The colour at the centre of the preview canvas, read from a screenshot of the page
// (the canvas draws media of another origin, so its own pixels cannot be read back).
async function cardCentre(page) {
  const box = await page.locator('#app-shell canvas').first().boundingBox();
  const png = await page.screenshot({ clip: { x: box.x + box.width / 2 - 2, y: box.y + box.height / 2 - 2, width: 4, height: 4 } });
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', 'pipe:0', '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { input: png });
  return [raw[0], raw[1], raw[2]];
}

const isRed = ([r, g, b]) => r > 150 && g < 90 && b < 90;
const isBlue = ([r, g, b]) => b > 150 && r < 90 && g < 90;

describe('the preview plays a session', { timeout: 120_000 }, () => {
  let program;
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-preview-'));
  const session = join(home, 'Videos', 'Tavlet', 'Colour_Session');

  before(async () => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
    mkdirSync(session, { recursive: true });
    // 1.5 s of red, then 1.5 s of blue, as a recording would be encoded.
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'color=c=red:s=1920x1080:r=30:d=1.5', '-f', 'lavfi', '-i', 'color=c=blue:s=1920x1080:r=30:d=1.5',
      '-filter_complex', '[0:v][1:v]concat=n=2:v=1[v]', '-map', '[v]', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', join(session, 'muxed_screen.mp4')]);
    writeFileSync(join(session, 'tracking_events.json'), '[]');
    program = await startProgram({ env: { XDG_CONFIG_HOME: join(home, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('shows the video in the card after Play and the frame of a scrubbed time', async () => {
    const main = program.pages.main;
    await main.click('#open-projects-library-btn');
    await main.getByText('Colour_Session').first().click();
    await waitFor('the edit view', () => main.$('#app-shell canvas'), 30_000);

    await main.getByTitle('Play (Space)').click();
    // The card shows the video instead of its placeholder once playing.
    await waitFor('a frame of the video in the card', async () => {
      const centre = await cardCentre(main);
      return isRed(centre) || isBlue(centre);
    }, 20_000);
    await main.getByTitle('Pause (Space)').click().catch(() => {});

    const scrubTo = (timeMs) => main.evaluate((t) => window.dispatchEvent(new CustomEvent('studio-scrub-time', { detail: { timeMs: t } })), timeMs);
    await scrubTo(500);
    await waitFor('the red frame of 0.5 s', async () => isRed(await cardCentre(main)), 20_000);
    await scrubTo(2200);
    await waitFor('the blue frame of 2.2 s', async () => isBlue(await cardCentre(main)), 20_000);
  });
});

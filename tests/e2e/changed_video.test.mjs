// A recording whose file is cut short while it plays does not leave the
// preview frozen without a word: the editor says that the recording's file
// changed or was damaged, and opening it again (once the file is whole again)
// plays it on. Through the real program, with a video too large for the
// player to hold whole in memory.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startProgram, waitFor } from './harness.mjs';

const playerTime = (page) =>
  page.evaluate(() => document.querySelector('video[data-scene-id]')?.currentTime ?? -1);

describe('a recording cut short while it plays', { timeout: 240_000 }, () => {
  let program;
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-changed-'));
  const session = join(home, 'Videos', 'Tavlet', 'Noise_Session');
  const video = join(session, 'muxed_screen.mp4');
  const whole = join(home, 'whole.mp4');

  before(async () => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
    mkdirSync(session, { recursive: true });
    // Noise does not compress: about 30 MB for the minute, more than the player reads ahead.
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'rawvideo', '-pix_fmt', 'gray', '-s', '320x180', '-r', '10', '-i', '/dev/urandom',
      '-t', '60', '-c:v', 'libx264', '-preset', 'ultrafast', '-qp', '8', '-pix_fmt', 'yuv420p', '-movflags', '+faststart', whole]);
    copyFileSync(whole, video);
    writeFileSync(join(session, 'tracking_events.json'), '[]');
    program = await startProgram({ env: { HOME: home, XDG_CONFIG_HOME: join(home, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('is told, with an offer to open it again that plays it on', async () => {
    const main = program.pages.main;
    await main.click('#open-projects-library-btn');
    await main.getByText('Noise_Session').first().click();
    await waitFor('the edit view', () => main.$('#app-shell canvas'), 30_000);
    await main.getByTitle('Play (Space)').click();
    await waitFor('the video to play', async () => (await playerTime(main)) > 0.5, 30_000);

    truncateSync(video, 1 << 20);
    // The player runs out of what it read ahead within seconds of its own time.
    const notice = main.getByText(/The recording's file changed or was damaged/);
    await notice.waitFor({ timeout: 90_000 });
    assert.match(await notice.textContent(), /Noise_Session\/muxed_screen\.mp4/);

    copyFileSync(whole, video);
    await main.getByRole('button', { name: 'Open Again' }).click();
    await notice.waitFor({ state: 'detached', timeout: 10_000 });
    await main.getByTitle('Play (Space)').click();
    const from = await playerTime(main);
    await waitFor('the video to play on after it was opened again', async () => (await playerTime(main)) > from + 1, 30_000);
  });
});

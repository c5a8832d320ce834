// A trimmed project in the real program: it opens at its in point, the
// timeline reads the exported length, and Space played from outside the range
// starts at the in point.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { sleep, startProgram, userFolders, waitFor, writeProjectDocument } from './harness.mjs';

const NAME = 'Trimmed_Session';
const DURATION_MS = 6000;
const TRIM = { inTimeMs: 2000, outTimeMs: 5000 };

describe('a trimmed project', { timeout: 120_000 }, () => {
  let program;
  const { home, videos, env, remove } = userFolders('trim');
  const session = join(videos, 'Tavlet', NAME);

  before(async () => {
    mkdirSync(session, { recursive: true });
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `testsrc2=s=640x360:r=30:d=${DURATION_MS / 1000}`,
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', join(session, 'muxed_screen.mp4')]);
    writeProjectDocument(session, { id: 'proj_trim', name: NAME, durationMs: DURATION_MS, trimRange: TRIM });
    program = await startProgram({ env });
  });
  after(async () => {
    await program?.stop();
    remove();
  });

  it('opens at the in point and plays from it', async () => {
    const main = program.pages.main;
    await main.click('#open-projects-library-btn');
    await main.getByText(NAME).first().click();
    await waitFor('the edit view', () => main.$('#main-export-btn:not([disabled]) >> xpath=//ancestor::*[@id="app-shell"]//canvas'), 30_000);
    // The readout counts from the in point; the total is the exported 3 s.
    await waitFor('the exported length', () => main.$('text=/ 00:03.0'), 10_000);
    assert.equal(await main.getByTestId('timeline-readout').textContent(), '00:00.0');
    assert.ok(await main.getByTestId('trim-dim-before').count(), 'the stretch before the in point is dimmed');

    // The clock the preview reports while playing.
    await main.evaluate(() => {
      window.__clockTimes = [];
      window.addEventListener('player-time-update', (e) => window.__clockTimes.push(e.detail?.timeMs));
    });
    await main.keyboard.press('Space');
    await waitFor('playback', () => main.$('button[title="Pause (Space)"]'), 5_000);
    const reported = () => main.evaluate(() => window.__clockTimes.filter((t) => typeof t === 'number'));
    await waitFor('the preview to report its clock', async () => (await reported()).length > 0, 30_000);
    await sleep(600);  // more of the play, for the check below
    const times = await reported();
    assert.ok(times.every((t) => t >= TRIM.inTimeMs - 1), `played before the in point: ${times.slice(0, 5).join(', ')}`);
  });
});

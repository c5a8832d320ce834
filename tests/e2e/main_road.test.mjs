// The main road as a user takes it, through the screens only: Record, the
// setup's Start, a countdown, F10, the session opens in the editor, a cut is
// made on the timeline, and the export dialog writes an MP4 without the cut.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { exportThroughDialog } from './frames.mjs';
import { sleep, startProgram, startRecordingThroughScreens, userFolders, waitFor, xdotool } from './harness.mjs';

// One pixel of the first frame of a video, as [r, g, b].
function firstFramePixel(file, x, y) {
  const bytes = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-frames:v', '1', '-vf', `format=rgb24,crop=2:2:${x}:${y}`, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
  return [bytes[0], bytes[1], bytes[2]];
}

function probeText(file, entry) {
  return execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', entry, '-of', 'default=nw=1:nk=1', file], { encoding: 'utf8' }).trim().split('\n')[0];
}

function probeSeconds(file, entry) {
  return Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', entry, '-of', 'default=nw=1:nk=1', file], { encoding: 'utf8' }).trim().split('\n')[0]);
}

describe('record, edit and export through the screens', { timeout: 240_000 }, () => {
  let program;
  const { home, videos, env, remove } = userFolders('road');
  const output = join(home, 'road export.mp4');
  const pageErrors = [];

  before(async () => {
    program = await startProgram({ env });
    program.pages.main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    remove();
  });

  it('records 3 s, opens the session, cuts and exports', async () => {
    const main = program.pages.main;
    await startRecordingThroughScreens(main);
    await sleep(3000);
    xdotool('key', 'F10');

    // The finished session opens in the editor with its project written beside it.
    await waitFor('the editor to show the session', () => main.$('#main-export-btn:not([disabled]) >> xpath=//ancestor::*[@id="app-shell"]//canvas'), 60_000);
    const session = await waitFor('the session folder', async () => {
      const dirs = existsSync(join(videos, 'Tavlet')) ? readdirSync(join(videos, 'Tavlet')) : [];
      const dir = dirs.map((d) => join(videos, 'Tavlet', d)).find((d) => existsSync(join(d, 'project.tavletproj')));
      return dir ?? null;
    }, 30_000);
    // The session opens with its raw tracks; the mixed video is made in the background.
    await waitFor('the mixed video', () => existsSync(join(session, 'muxed_screen.mp4')), 60_000);
    const recordedSecs = probeSeconds(join(session, 'muxed_screen.mp4'), 'format=duration');
    assert.ok(recordedSecs > 2, `recorded ${recordedSecs} s`);
    // The stream says its matrix, so the editor's engine shows the recorded colours.
    assert.equal(probeText(join(session, 'muxed_screen.mp4'), 'stream=color_space'), 'smpte170m');

    // A cut of the first second: the playhead at 0, Ctrl+X marks, Ctrl+X confirms.
    await main.keyboard.press('Home').catch(() => {});
    await main.locator('#app-shell').focus().catch(() => {});
    await main.keyboard.press('Control+x');
    await main.keyboard.press('Control+x');
    await waitFor('the cut in the saved project', async () => {
      const doc = JSON.parse(readFileSync(join(session, 'project.tavletproj'), 'utf8'));
      return doc.cuts?.length === 1 ? doc.cuts[0] : null;
    }, 15_000);
    const doc = JSON.parse(readFileSync(join(session, 'project.tavletproj'), 'utf8'));
    const cutSecs = (doc.cuts[0].endMs - doc.cuts[0].startMs) / 1000;
    assert.ok(cutSecs > 0.2, `cut of ${cutSecs} s`);

    // Export through the dialog; the host's save dialog gets the path typed in.
    await exportThroughDialog(main, output);

    assert.ok(existsSync(output), 'the exported file exists');
    const exportedSecs = probeSeconds(output, 'format=duration');
    assert.ok(exportedSecs < recordedSecs - cutSecs + 0.3, `exported ${exportedSecs} s of ${recordedSecs} s with ${cutSecs} s cut`);
    assert.ok(exportedSecs > recordedSecs - cutSecs - 0.5, `exported ${exportedSecs} s`);
    assert.equal(probeSeconds(output, 'stream=width'), 1920);
    assert.equal(probeText(output, 'stream=color_space'), 'smpte170m');
    // The default look: the amber wallpaper shows in the padding around the card.
    const [r, g, b] = firstFramePixel(output, 20, 540);
    assert.ok(r > 60 && r > b + 40, `the background at the left edge is rgb(${r}, ${g}, ${b})`);
    assert.deepEqual(pageErrors, []);
  });
});

// After a cut made with the timeline's own buttons, the paused preview shows
// what the export holds there, in the real program: the screen changes colour
// all the time, so a frame from the removed stretch cannot pass for the one
// the export keeps. The preview right after "Confirm Cut" and 0.6 s after the
// cut must match the 1080p60 export's frames at those output times.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { compareWithExport, exportThroughDialog, openFullScreenEditor, PARITY_BOUNDS, stillShot } from './frames.mjs';
import { startProgram, userFolders, waitFor, writeProjectDocument } from './harness.mjs';

const NAME = 'Cut_Session';
const DURATION_MS = 6000;
const CUT_AT_MS = 1500;

describe('the preview after a cut shows what the export holds', { timeout: 240_000 }, () => {
  let program;
  const { home, videos, env, remove } = userFolders('cut');
  const session = join(videos, 'Tavlet', NAME);
  const output = join(home, 'cut export.mp4');
  const pageErrors = [];

  before(async () => {
    mkdirSync(session, { recursive: true });
    // Colour bars whose hue turns once every six seconds: two frames a second apart differ everywhere.
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `smptehdbars=s=1680x1050:r=30:d=${DURATION_MS / 1000}`,
      '-vf', `drawgrid=w=168:h=150:t=8:c=black,hue=H=2*PI*t/${DURATION_MS / 1000},format=rgb24`, '-c:v', 'libx264', '-crf', '12',
      '-pix_fmt', 'yuv420p', '-colorspace', 'smpte170m', '-color_range', 'tv', join(session, 'muxed_screen.mp4')]);
    writeFileSync(join(session, 'tracking_events.json'), '[]');
    writeProjectDocument(session, {
      id: 'proj_cut',
      name: NAME,
      durationMs: DURATION_MS,
      canvasConfig: { bgType: 'cosmic', padding: 56, borderRadius: 20, shadowBlur: 36, showWebcamOverlay: false },
    });
    program = await startProgram({ env });
    program.pages.main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    remove();
  });

  it('matches the export right after "Confirm Cut" and 0.6 s after the cut', async () => {
    const main = program.pages.main;
    const canvas = await openFullScreenEditor(main, NAME);
    const scrub = (timeMs) => main.evaluate((t) => window.dispatchEvent(new CustomEvent('studio-scrub-time', { detail: { timeMs: t } })), timeMs);

    await scrub(CUT_AT_MS);
    await stillShot(canvas, `at ${CUT_AT_MS} ms`);
    await main.getByRole('button', { name: 'Split Cut' }).click();
    await main.getByRole('button', { name: 'Confirm Cut' }).click();
    const afterConfirm = await stillShot(canvas, 'after Confirm Cut');

    // The cut as the editor made it, from the document it writes.
    await main.keyboard.press('Control+s');
    const doc = join(session, 'project.tavletproj');
    const cuts = await waitFor('the cut in the saved document', () => {
      const saved = JSON.parse(readFileSync(doc, 'utf8')).cuts;
      return saved.length === 1 ? saved : null;
    }, 15_000);
    const [cut] = cuts;
    assert.ok(Math.abs(cut.startMs - CUT_AT_MS) <= 50 && cut.endMs - cut.startMs > 1000, JSON.stringify(cut));
    const removedMs = cut.endMs - cut.startMs;

    await scrub(cut.endMs + 600);
    const later = await stillShot(canvas, '0.6 s after the cut');

    await exportThroughDialog(main, output);
    assert.ok(existsSync(output), 'the exported file exists');
    const checks = [
      ['right after Confirm Cut', afterConfirm, cut.startMs],
      ['0.6 s after the cut', later, cut.endMs + 600 - removedMs],
    ];
    const lines = checks.map(([what, shot, outputMs]) => {
      const d = compareWithExport(shot, output, outputMs);
      return { ...d, line: `${what} (output ${outputMs} ms): mean ${d.mean.toFixed(2)}, worst block ${d.worstBlock.toFixed(1)}` };
    });
    console.log(`[cut preview] cut ${cut.startMs}-${cut.endMs} ms\n${lines.map((l) => l.line).join('\n')}`);
    for (const l of lines) {
      assert.ok(l.mean <= PARITY_BOUNDS.mean, l.line);
      assert.ok(l.worstBlock <= PARITY_BOUNDS.worstBlock, l.line);
    }
    // The screen a second earlier is far from it: a frame of the wrong time cannot pass.
    const earlier = compareWithExport(afterConfirm, output, cut.startMs - 1000);
    console.log(`[cut preview] against the export a second earlier: mean ${earlier.mean.toFixed(2)}`);
    assert.ok(earlier.mean > 3 * PARITY_BOUNDS.mean, `a second earlier: mean ${earlier.mean.toFixed(2)}`);
    assert.deepEqual(pageErrors, []);
  });
});

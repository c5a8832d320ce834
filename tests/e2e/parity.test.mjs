// What the preview shows is what the export gives, in the real program: a
// session with a gradient look, a zoom with its focal point off-centre, a
// click, a key combination and a cut is opened in the editor and seeked to
// four instants (rest, inside the zoom, 100 ms after the click, just after the
// cut); the export dialog then writes it at 1080p60, and each exported frame
// must match the preview's canvas at the size the canvas is shown.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { compareWithExport, exportThroughDialog, openFullScreenEditor, PARITY_BOUNDS, stillShot } from './frames.mjs';
import { startProgram, userFolders, writeProjectDocument } from './harness.mjs';

const NAME = 'Parity_Session';
const DURATION_MS = 6000;
const CUT = { id: 'cut_1', startMs: 4000, endMs: 4600, cutType: 'manual' };
// Source times where the export's springs have come to rest (a seek lets the
// preview's settle): at rest, 100 ms after the click inside the zoom, with the
// key combination's pill, just after the cut.
const INSTANTS = [500, 2100, 2500, 4650];

const mouse = (t, x, y) => ({ timestamp_ms: t, event_type: { type: 'mouse_move', x_ratio: x, y_ratio: y } });
const click = (t, action) => ({ timestamp_ms: t, event_type: { type: 'click', button: 'left', action, x_ratio: 0.6, y_ratio: 0.35 } });
const key = (t, action) => ({ timestamp_ms: t, event_type: { type: 'key_press', key: 'P', shortcut: 'Ctrl + Shift + P', action } });
const EVENTS = [
  mouse(0, 0.6, 0.35), click(2000, 'press'), click(2080, 'release'), key(2200, 'down'), key(2290, 'up'), mouse(5900, 0.6, 0.35),
];

describe('the export gives what the preview shows', { timeout: 240_000 }, () => {
  let program;
  const { home, videos, env, remove } = userFolders('parity');
  const session = join(videos, 'Tavlet', NAME);
  const output = join(home, 'parity export.mp4');
  const pageErrors = [];

  before(async () => {
    mkdirSync(session, { recursive: true });
    // A still, high-contrast screen of a 16:10 display (bars, a grid, hard
    // edges), stored as a recording is: BT.601 in limited range, said so.
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `smptehdbars=s=1680x1050:r=30:d=${DURATION_MS / 1000}`,
      '-vf', 'drawgrid=w=168:h=150:t=8:c=black,format=rgb24', '-c:v', 'libx264', '-crf', '12', '-pix_fmt', 'yuv420p',
      '-colorspace', 'smpte170m', '-color_range', 'tv', join(session, 'muxed_screen.mp4')]);
    writeFileSync(join(session, 'tracking_events.json'), JSON.stringify(EVENTS));
    writeProjectDocument(session, {
      id: 'proj_parity',
      name: NAME,
      durationMs: DURATION_MS,
      keyframes: [{ id: 1, timeMs: 800, durationMs: 2000, zoomScale: 1.8, focalXRatio: 0.7, focalYRatio: 0.3 }],
      cuts: [CUT],
      canvasConfig: { bgType: 'cosmic', padding: 56, borderRadius: 20, shadowBlur: 36, cursorSize: 120, showWebcamOverlay: false },
    });
    program = await startProgram({ env });
    program.pages.main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    remove();
  });

  it('matches the preview canvas at four instants of a 1080p60 export', async () => {
    const main = program.pages.main;
    const canvas = await openFullScreenEditor(main, NAME);
    const shots = [];
    for (const t of INSTANTS) {
      await main.evaluate((timeMs) => window.dispatchEvent(new CustomEvent('studio-scrub-time', { detail: { timeMs } })), t);
      shots.push(await stillShot(canvas, `at ${t} ms`));
    }

    await exportThroughDialog(main, output);
    assert.ok(existsSync(output), 'the exported file exists');

    const results = [];
    let size = '';
    for (let n = 0; n < INSTANTS.length; n++) {
      const t = INSTANTS[n];
      const outputMs = t >= CUT.endMs ? t - (CUT.endMs - CUT.startMs) : t;
      const d = compareWithExport(shots[n], output, outputMs);
      size = `${d.width} x ${d.height}`;
      results.push({ t, ...d, line: `${t} ms: mean ${d.mean.toFixed(2)}, worst block ${d.worstBlock.toFixed(1)}` });
    }
    console.log(`[parity] the preview at ${size} against the export\n${results.map((r) => r.line).join('\n')}`);
    for (const r of results) {
      assert.ok(r.mean <= PARITY_BOUNDS.mean, r.line);
      assert.ok(r.worstBlock <= PARITY_BOUNDS.worstBlock, r.line);
    }
    assert.deepEqual(pageErrors, []);
  });
});

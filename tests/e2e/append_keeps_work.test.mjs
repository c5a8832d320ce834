// An import keeps the user's work, in the real program: a session recorded on
// a 2560 x 1440 display, with a cut, an in point and a 2.5x zoom in its
// document and a zoom added with the timeline's button, takes a portrait clip
// through "Import Video…". The clip is fitted into the recording's frame, the
// edits stay, neither the preview nor the export draws the recorded cursor
// over the clip, and Ctrl+Z after it takes back the zoom made before (the
// append itself cannot be undone, as the program says before it starts).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { exportThroughDialog, openFullScreenEditor, pngSize, rgb, stillShot } from './frames.mjs';
import { sleep, startProgram, userFolders, waitFor, writeProjectDocument, xdotool } from './harness.mjs';

const NAME = 'Wide_Session';
const RECORDING_MS = 8000;
const CLIP_MS = 2000;
const CUT = { id: 'cut_doc', startMs: 1500, endMs: 2000, cutType: 'manual' };
const IN_MS = 200;
const DOC_ZOOM = { id: 7, timeMs: 2000, durationMs: 1500, zoomScale: 2.5, focalXRatio: 0.3, focalYRatio: 0.3 };
const MAGENTA = [255, 0, 255];
const RECORDING_COLOUR = [32, 48, 128];

// The pointer rests in the middle of the screen for the whole take, with a click.
const mouse = (t) => ({ timestamp_ms: t, event_type: { type: 'mouse_move', x: 1280, y: 720, x_ratio: 0.5, y_ratio: 0.5 } });
const EVENTS = [
  ...Array.from({ length: 40 }, (_, i) => mouse(i * 200)),
  { timestamp_ms: 7800, event_type: { type: 'click', button: 'left', action: 'press', x: 1280, y: 720, x_ratio: 0.5, y_ratio: 0.5 } },
  { timestamp_ms: 7850, event_type: { type: 'click', button: 'left', action: 'release', x: 1280, y: 720, x_ratio: 0.5, y_ratio: 0.5 } },
].sort((a, b) => a.timestamp_ms - b.timestamp_ms);

const probe = (file, entries) =>
  execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', entries, '-of', 'default=nw=1:nk=1', file], { encoding: 'utf8' })
    .trim()
    .split('\n');
const readJson = (file) => JSON.parse(readFileSync(file, 'utf8'));
const seconds = (text) => {
  const [, m, s] = text.match(/(\d+):(\d+\.\d)/);
  return Number(m) * 60 + Number(s);
};

/**
 * The largest distance (sum over channels) from `colour` in the square of
 * `side` pixels just below and right of the middle of a raw RGB picture: where
 * the recorded cursor, its tip on the middle, would be drawn.
 */
function farthestFromColourAtMiddle(bytes, width, height, colour, side) {
  let worst = 0;
  const x0 = Math.round(width / 2);
  const y0 = Math.round(height / 2);
  for (let y = y0; y < y0 + side; y++) {
    for (let x = x0; x < x0 + side; x++) {
      const i = (y * width + x) * 3;
      worst = Math.max(worst, Math.abs(bytes[i] - colour[0]) + Math.abs(bytes[i + 1] - colour[1]) + Math.abs(bytes[i + 2] - colour[2]));
    }
  }
  return worst;
}

describe('an import into a 2560 x 1440 session keeps the work done on it', { timeout: 480_000 }, () => {
  let program;
  const { home, videos, env, remove } = userFolders('keeps');
  const session = join(videos, 'Tavlet', NAME);
  const clip = join(home, 'portrait clip.mp4');
  const output = join(home, 'kept export.mp4');
  const doc = join(session, 'project.tavletproj');
  const pageErrors = [];

  before(async () => {
    mkdirSync(session, { recursive: true });
    const colour = `0x${RECORDING_COLOUR.map((c) => c.toString(16).padStart(2, '0')).join('')}`;
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `color=c=${colour}:s=2560x1440:r=30:d=${RECORDING_MS / 1000}`,
      '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', join(session, 'raw_screen.mp4')]);
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `sine=f=440:sample_rate=48000:duration=${RECORDING_MS / 1000}`,
      '-c:a', 'pcm_f32le', join(session, 'mic_track.wav')]);
    execFileSync('ffmpeg', ['-v', 'error', '-i', join(session, 'raw_screen.mp4'), '-i', join(session, 'mic_track.wav'),
      '-c:v', 'copy', '-c:a', 'aac', '-shortest', join(session, 'muxed_screen.mp4')]);
    // An upright phone clip of one colour, at another rate.
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `color=c=0xff00ff:s=360x640:r=24:d=${CLIP_MS / 1000}`,
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clip]);
    writeFileSync(join(session, 'tracking_events.json'), JSON.stringify(EVENTS));
    writeProjectDocument(session, {
      id: 'proj_keeps',
      name: NAME,
      durationMs: RECORDING_MS,
      keyframes: [DOC_ZOOM],
      cuts: [CUT],
      trimRange: { inTimeMs: IN_MS, outTimeMs: RECORDING_MS },
      canvasConfig: { bgType: 'solid', solidColor: '#101010', padding: 40, borderRadius: 0, shadowBlur: 0, cursorSize: 200, showWebcamOverlay: false },
    });
    program = await startProgram({ env });
    program.pages.main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    remove();
  });

  it('fits the clip, keeps the edits, draws no cursor over the clip and undoes the step before the import', async () => {
    const main = program.pages.main;
    const canvas = await openFullScreenEditor(main, NAME);
    const scrub = (timeMs) => main.evaluate((t) => window.dispatchEvent(new CustomEvent('studio-scrub-time', { detail: { timeMs: t } })), timeMs);
    const total = () => main.locator('[data-testid="timeline-readout"] + span').textContent();
    const readout = () => main.getByTestId('timeline-readout').textContent();

    // A zoom made with the timeline's button: the undo step before the import.
    await scrub(500);
    await stillShot(canvas, 'at 500 ms');
    await main.getByTitle('Add Camera Zoom Keyframe').click();
    await main.keyboard.press('Control+s');
    const made = await waitFor('the zoom in the saved document', () => {
      const kept = readJson(doc).keyframes;
      return kept.length === 2 ? kept : null;
    }, 15_000);
    const buttonZoom = made.find((k) => k.id !== DOC_ZOOM.id);

    // Said before anything starts.
    await main.click('#file-menu-btn');
    await main.getByRole('menuitem', { name: 'Import Video…' }).click();
    await waitFor('the warning', () => main.$('text=Appending cannot be undone'), 10_000);
    await waitFor('the open dialog', async () => xdotool('search', '--onlyvisible', '--name', '^Import Video$').trim(), 20_000);
    await sleep(500);
    xdotool('type', '--delay', '20', clip);
    xdotool('key', 'Return');
    await waitFor('the import to finish', () => main.$('text=Video imported successfully!'), 120_000);

    // The recording's frame and rate: 2560 x 1440, 240 frames of the recording and 60 of the clip at 30 fps.
    const raw = join(session, 'raw_screen.mp4');
    assert.deepEqual(probe(raw, 'stream=width,height'), ['2560', '1440']);
    const [frames] = probe(raw, 'stream=nb_frames');
    assert.ok(Math.abs(Number(frames) - 300) <= 2, `${frames} frames`);
    const grownMs = Number(probe(raw, 'format=duration')[0]) * 1000;
    assert.ok(Math.abs(grownMs - (RECORDING_MS + CLIP_MS)) < 150, `${grownMs} ms`);

    // Every edit kept; the out point stood at the end and follows it; the clip brings no zooms.
    const saved = await waitFor('the grown project written', () => {
      const d = readJson(doc);
      return d.scenes?.[0]?.durationMs > RECORDING_MS + 1500 ? d : null;
    }, 20_000);
    assert.deepEqual(saved.cuts, [CUT]);
    assert.equal(saved.trimRange.inTimeMs, IN_MS);
    assert.equal(saved.trimRange.outTimeMs, saved.scenes[0].durationMs);
    assert.deepEqual(saved.keyframes.map((k) => k.id).sort(), [DOC_ZOOM.id, buttonZoom.id].sort());
    assert.equal(saved.keyframes.find((k) => k.id === DOC_ZOOM.id).zoomScale, 2.5);
    assert.equal(saved.canvasConfig.cursorSize, 200);
    const [range] = saved.scenes[0].importedRanges;
    assert.ok(Math.abs(range.startMs - RECORDING_MS) < 100 && range.endMs === saved.scenes[0].durationMs, JSON.stringify(range));

    // The preview: the cursor in the middle of the recording, none over the clip.
    const middle = async (t, colour) => {
      await scrub(t);
      const shot = await stillShot(canvas, `at ${t} ms`);
      const [w, h] = pngSize(shot);
      return farthestFromColourAtMiddle(rgb(['-f', 'png_pipe', '-i', 'pipe:0'], w, h, { input: shot }), w, h, colour, Math.round(w / 60));
    };
    assert.ok((await middle(7500, RECORDING_COLOUR)) > 150, 'the preview draws the cursor over the recording');
    assert.ok((await middle(RECORDING_MS + 1000, MAGENTA)) < 90, 'the preview draws nothing over the clip');

    // The export: the same, at output times past the in point and the cut.
    await waitFor('the mixed video made again', () => existsSync(join(session, 'muxed_screen.mp4')), 60_000);
    await exportThroughDialog(main, output, { timeoutMs: 180_000 });
    const removed = IN_MS + (CUT.endMs - CUT.startMs);
    const exported = (sourceMs, colour) => {
      const frame = Math.round(((sourceMs - removed) * 60) / 1000);
      const bytes = rgb(['-i', output], 1920, 1080, { select: `select=eq(n\\,${frame}),` });
      return farthestFromColourAtMiddle(bytes, 1920, 1080, colour, 32);
    };
    assert.ok(exported(7500, RECORDING_COLOUR) > 150, 'the export draws the cursor over the recording');
    assert.ok(exported(RECORDING_MS + 1000, MAGENTA) < 90, 'the export draws nothing over the clip');
    await main.getByRole('button', { name: 'Close', exact: true }).first().click();
    await waitFor('the export dialog to close', async () => !(await main.$('text=Export Complete')), 10_000);

    // One Ctrl+Z takes back the zoom made before the import; the clip, the cut, the in point and the end stay.
    const totalAfterImport = await total();
    await scrub(saved.scenes[0].durationMs - 100);
    await sleep(500);
    await main.keyboard.press('Control+z');
    await main.keyboard.press('Control+s');
    const undone = await waitFor('the undone zoom written', () => {
      const d = readJson(doc);
      return d.keyframes.length === 1 ? d : null;
    }, 15_000);
    assert.equal(undone.keyframes[0].id, DOC_ZOOM.id);
    assert.deepEqual(undone.cuts, [CUT]);
    assert.deepEqual(undone.trimRange, saved.trimRange);
    assert.equal(undone.scenes[0].durationMs, saved.scenes[0].durationMs);
    assert.equal(await total(), totalAfterImport);
    assert.ok(seconds(await readout()) <= seconds(await total()), `${await readout()} ${await total()}`);
    assert.deepEqual(pageErrors, []);
  });
});

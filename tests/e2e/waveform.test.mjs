// Sessions from the library in the real program: the audio row draws its
// waveform from the native levels of the mix the export holds, with the tall
// bars under the ruler's time of the sound; Trim Silence proposes the
// stretches where neither track sounds; a duplicate of a session without a
// webcam has no webcam either.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startProgram, waitFor } from './harness.mjs';

const SECONDS = 8;
/** A 440 Hz tone while `on` (an FFmpeg expression of t) holds, silence otherwise. */
const tone = (on) => `if(${on}\\,0.5*sin(2*PI*440*t)\\,0)`;

function makeSession(folder, { mic, system }) {
  mkdirSync(folder, { recursive: true });
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `color=c=gray:s=320x240:r=30:d=${SECONDS}`,
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', join(folder, 'raw_screen.mp4')]);
  const track = (name, expression, channels) => execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i',
    `aevalsrc=${expression}:s=48000:d=${SECONDS}`, '-ac', String(channels), '-c:a', 'pcm_f32le', join(folder, name)]);
  track('mic_track.wav', mic, 1);
  track('system_audio_track.wav', system, 2);
  writeFileSync(join(folder, 'tracking_events.json'), '[]');
}

// Page x of the columns of the waveform canvas drawn over half the row's height.
function tallColumns(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('[data-testid="waveform"] canvas');
    const box = canvas.getBoundingClientRect();
    const ratio = canvas.width / box.width;
    const row = canvas.getContext('2d').getImageData(0, Math.round(canvas.height * 0.3), canvas.width, 1).data;
    const xs = [];
    for (let x = 0; x < canvas.width; x++) if (row[x * 4 + 3] > 0) xs.push(box.left + x / ratio);
    return xs;
  });
}

// Page x of a time on the ruler, read off its first two ticks.
function rulerX(page, ms) {
  return page.evaluate((t) => {
    const ticks = [...document.querySelector('[data-testid="timeline-ruler"]').children].slice(0, 2)
      .map((tick) => ({ s: tick.textContent.split(':').reduce((a, part) => a * 60 + Number(part), 0), x: tick.getBoundingClientRect().left }));
    const pxPerMs = (ticks[1].x - ticks[0].x) / ((ticks[1].s - ticks[0].s) * 1000);
    return ticks[0].x + (t - ticks[0].s * 1000) * pxPerMs;
  }, ms);
}

// Runs of consecutive columns, as [first x, last x].
function runs(xs) {
  const out = [];
  for (const x of xs) {
    const last = out[out.length - 1];
    if (last && x - last[1] <= 1.5) last[1] = x;
    else out.push([x, x]);
  }
  return out;
}

describe('the waveform and Trim Silence follow the mix', { timeout: 180_000 }, () => {
  let program;
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-waveform-'));
  const projects = join(home, 'Videos', 'Tavlet');

  before(async () => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
    // The microphone switches a tone on at 2-4 s and 6-7 s; the system track is silent.
    makeSession(join(projects, 'Mic_Tone'), { mic: tone('between(t\\,2\\,4)+between(t\\,6\\,7)'), system: '0' });
    // A silent microphone; the sound is only on the system track, at 1-3 s.
    makeSession(join(projects, 'System_Tone'), { mic: '0', system: tone('between(t\\,1\\,3)') });
    program = await startProgram({ env: { XDG_CONFIG_HOME: join(home, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  // Opens a library card; with a project open the library asks first, and
  // its question may come a moment after the press.
  async function openCard(main, card, name) {
    await card.click();
    const dontSave = main.getByText("Don't Save");
    await waitFor(`${name} open`, async () => {
      if (await main.getByText(`Project "${name}" opened!`).count()) return true;
      if (await dontSave.isVisible()) await dontSave.click();
      return false;
    }, 30_000);
  }

  async function openFromLibrary(main, name) {
    await main.click('#open-projects-library-btn');
    await openCard(main, main.locator('[data-testid=project-card]', { hasText: name }).first(), name);
  }

  for (const { name, sounds, cuts } of [
    { name: 'Mic_Tone', sounds: [[2000, 4000], [6000, 7000]], cuts: [[0, 1860], [4180, 5860], [7180, 8000]] },
    { name: 'System_Tone', sounds: [[1000, 3000]], cuts: [[0, 860], [3180, 8000]] },
  ]) {
    it(`${name}: tall bars under the sound's time, silent stretches proposed`, async () => {
      const main = program.pages.main;
      await openFromLibrary(main, name);
      await waitFor('the audio row', () => main.$('[data-testid="waveform"] canvas'), 30_000);
      const tall = await waitFor('the waveform drawn', async () => {
        const found = runs(await tallColumns(main));
        return found.length === sounds.length ? found : null;
      }, 30_000);
      for (let i = 0; i < sounds.length; i++) {
        const [from, to] = [await rulerX(main, sounds[i][0]), await rulerX(main, sounds[i][1])];
        assert.ok(Math.abs(tall[i][0] - from) <= 1.5, `sound ${i} starts at x ${tall[i][0]}, the ruler's ${sounds[i][0]} ms is at ${from}`);
        assert.ok(Math.abs(tall[i][1] - to) <= 2.5, `sound ${i} ends at x ${tall[i][1]}, the ruler's ${sounds[i][1]} ms is at ${to}`);
      }

      await main.getByText('Trim Silence').click();
      await waitFor('the trim result', () => main.getByText(`Silence Trim Complete! ${cuts.length} silent gaps cut`, { exact: false }).count(), 30_000);
      // The cuts reach the document with the next autosave.
      const saved = await waitFor('the saved cuts', () => {
        const doc = JSON.parse(readFileSync(join(projects, name, 'project.tavletproj'), 'utf8'));
        return doc.cuts.length === cuts.length ? doc.cuts : null;
      }, 20_000);
      assert.deepEqual(saved.map((c) => [c.startMs, c.endMs]).map((pair) => pair.map((ms) => Math.round(ms / 20) * 20)), cuts);
    });
  }

  it('a duplicate of a session without a webcam has no webcam tile', async () => {
    const main = program.pages.main;
    // System_Tone was saved by the editor above (with its empty webcam source).
    const doc = JSON.parse(readFileSync(join(projects, 'System_Tone', 'project.tavletproj'), 'utf8'));
    assert.equal(doc.scenes[0].webcamSrc, '');
    await main.click('#open-projects-library-btn');
    await main.locator('[data-testid=project-card]', { hasText: 'System_Tone' }).first().getByTitle('Duplicate Project').click();
    const copy = main.locator('[data-testid=project-card]', { hasText: 'Copy of System_Tone' }).first();
    await copy.waitFor({ timeout: 20_000 });
    await openCard(main, copy, 'Copy of System_Tone');
    await main.getByText('No camera stream recorded for this session').waitFor({ timeout: 10_000 });
    // The preview has no webcam player to draw a tile from.
    assert.equal(await main.locator('video:not([data-scene-id])').count(), 0);
  });
});

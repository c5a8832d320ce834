// The timeline of a busy project in the real program's 1280 x 800 window: the
// audio row lies below the fold, and whether the tracks scroll by focus on
// the audio header or by the wheel over the headers, each header stays beside
// its row; close silences and overlapping zooms keep their labels apart, and
// nothing is drawn past the clip's end.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { sleep, startProgram, userFolders, waitFor, writeProjectDocument } from './harness.mjs';

const NAME = 'Busy_Timeline';
const DURATION_MS = 20_000;
const zoom = (id, timeMs, durationMs, zoomScale) => ({ id, timeMs, durationMs, zoomScale, focalXRatio: 0.5, focalYRatio: 0.5, label: `Zoom ${id}` });
const cut = (id, startMs, endMs, cutType) => ({ id, startMs, endMs, cutType });

/** Each header cell's top and bottom less its row's, in page px. */
function misalignment(page) {
  return page.evaluate(() => {
    const cells = [...document.querySelector('[data-testid="track-headers"]').children];
    const rows = [...document.querySelector('[data-testid="track-content"]').children].slice(0, cells.length);
    return cells.map((cell, i) => {
      const a = cell.getBoundingClientRect();
      const b = rows[i].getBoundingClientRect();
      return Math.max(Math.abs(a.top - b.top), Math.abs(a.bottom - b.bottom));
    });
  });
}

/** The boxes of the elements matching `selector`, in page px. */
function boxes(page, selector) {
  return page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, right: r.right, text: e.textContent };
  }), selector);
}

function assertApart(list, what) {
  const sorted = [...list].sort((a, b) => a.left - b.left);
  for (let i = 1; i < sorted.length; i++) {
    assert.ok(sorted[i].left >= sorted[i - 1].right, `${what} overlap: ${JSON.stringify(sorted.slice(i - 1, i + 1))}`);
  }
}

describe('the timeline of a busy project', { timeout: 120_000 }, () => {
  let program;
  const folders = userFolders('rows');
  const session = join(folders.videos, 'Tavlet', NAME);

  before(async () => {
    mkdirSync(session, { recursive: true });
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `color=c=gray:s=320x240:r=30:d=${DURATION_MS / 1000}`,
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', join(session, 'muxed_screen.mp4')]);
    writeProjectDocument(session, {
      id: 'proj_rows',
      name: NAME,
      durationMs: DURATION_MS,
      // Overlapping zooms, one running past the end and one starting after it.
      keyframes: [zoom(1, 1000, 3000, 1.85), zoom(2, 2500, 3000, 2.5), zoom(3, 18_500, 6000, 2), zoom(4, 21_000, 2000, 2)],
      // Silences a few px apart, and cuts at the very end.
      cuts: [cut('a', 8000, 8200, 'dead_silence'), cut('b', 8400, 8600, 'dead_silence'), cut('c', 8800, 9000, 'mouse_silence'),
        cut('d', 19_000, 19_200, 'dead_silence'), cut('e', 19_600, 20_000, 'manual')],
    });
    program = await startProgram({ env: folders.env });
  });
  after(async () => {
    await program?.stop();
    folders.remove();
  });

  it('headers stay beside their rows; labels stay apart; nothing passes the end', async () => {
    const main = program.pages.main;
    await main.click('#open-projects-library-btn');
    await main.getByText(NAME).first().click();
    await waitFor('the track rows', () => main.$('[data-testid="keyframe-1"]'), 30_000);
    await main.evaluate(() => document.fonts.ready);
    await sleep(300);

    const area = main.getByTestId('track-area');
    const scrollTop = () => area.evaluate((a) => a.scrollTop);
    assert.ok(await area.evaluate((a) => a.scrollHeight > a.clientHeight + 20), 'the rows do not fit: the tracks scroll');

    // Focus on the audio header scrolls it into view, and its row with it.
    await main.focus('button[title^="Audio Track"]');
    await waitFor('the focus to scroll the tracks', async () => (await scrollTop()) > 20, 30_000);
    assert.ok((await misalignment(main)).every((d) => d < 0.5), `after the focus: ${await misalignment(main)}`);

    // The wheel over the headers scrolls both back.
    const headers = await main.getByTestId('track-headers').boundingBox();
    const view = await area.boundingBox();
    await main.mouse.move(headers.x + headers.width / 2, view.y + 60);
    await main.mouse.wheel(0, -300);
    await waitFor('the wheel to scroll back', async () => (await scrollTop()) === 0, 5_000);
    assert.ok((await misalignment(main)).every((d) => d < 0.5), `after the wheel: ${await misalignment(main)}`);

    // Nothing widens the tracks past the axis's end.
    const widths = await main.evaluate(() => ({
      scroll: document.querySelector('[data-testid="track-area"]').scrollWidth,
      headers: document.querySelector('[data-testid="track-headers"]').offsetWidth,
      content: document.querySelector('[data-testid="track-content"]').offsetWidth,
    }));
    assert.equal(widths.scroll, widths.headers + widths.content);
    const content = await main.getByTestId('track-content').boundingBox();
    const end = content.x + content.width;
    const blocks = await boxes(main, '[data-testid^="keyframe-"]:not([data-testid$="-start"]):not([data-testid$="-end"]):not([data-testid$="-label"])');
    assert.equal(blocks.length, 3, 'the zoom starting after the end is not drawn');
    assert.ok(blocks.every((b) => b.right <= end + 0.5), `a zoom block passes the end at ${end}: ${JSON.stringify(blocks)}`);

    const badges = await boxes(main, '[data-testid^="marker-badge-"]');
    assert.ok(badges.length >= 2 && badges.length < 5, `badges: ${JSON.stringify(badges)}`);
    assert.ok(badges.every((b) => b.right <= end + 0.5));
    assertApart(badges, 'badges');
    assertApart(await boxes(main, '[data-testid^="keyframe-"][data-testid$="-label"]'), 'zoom labels');
  });
});

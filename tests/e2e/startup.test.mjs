// Start-up order: the editor window paints before the two hidden windows
// (recorder bar and recording frame) start loading their pages, and those are
// still loaded and answering before anything asks for them, ready for the
// first recording.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

describe('start-up', () => {
  let program;
  before(async () => { program = await startProgram(); });
  after(async () => { await program?.stop(); });

  it('loads the hidden windows after the editor has painted', async () => {
    const mainPaint = await program.pages.main.evaluate(() => {
      const paint = performance.getEntriesByName('first-paint')[0];
      return paint ? performance.timeOrigin + paint.startTime : null;
    });
    assert.notEqual(mainPaint, null, 'main has no first paint');
    for (const label of ['overlay', 'recording_border']) {
      const loadStart = await program.pages[label].evaluate(() => performance.timeOrigin);
      assert.ok(loadStart >= mainPaint, `${label} started loading before main painted`);
    }
  });

  it('has the hidden windows ready without being shown', async () => {
    for (const label of ['overlay', 'recording_border']) {
      const page = program.pages[label];
      const state = await page.evaluate(() => ({
        loaded: document.readyState,
        mounted: document.getElementById('root')?.childElementCount ?? 0,
      }));
      assert.equal(state.loaded, 'complete', label);
      assert.ok(state.mounted > 0, `${label} mounted nothing`);
      const answer = await invokeIn(page, 'get_app_status', {});
      assert.equal(answer.ok, true, label);
    }
  });
});

// The keys a user presses around a recording, in the real program: Enter in
// the setup's name field starts, the first Space after the recording plays it,
// Escape closes the Export and New Project dialogs, the Project menu follows
// the arrow keys, and Enter on the delete question keeps the project.
import assert from 'node:assert/strict';
import { cpSync, existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { isRecording, sleep, startProgram, userFolders, waitFor, xdotool } from './harness.mjs';

describe('keys and focus around a recording', { timeout: 240_000 }, () => {
  let program;
  const { videos, env, remove } = userFolders('keys');
  const pageErrors = [];

  before(async () => {
    program = await startProgram({ env });
    program.pages.main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    remove();
  });

  const dialogs = () => program.pages.main.locator('[role="dialog"]').count();

  it('records from the setup with Enter in the name field; the first Space then plays', async () => {
    const main = program.pages.main;
    await main.click('#record-stop-btn');
    const name = main.getByPlaceholder('Untitled Project');
    await name.click();
    await main.keyboard.type('Keys take');
    await main.keyboard.press('Enter');
    await waitFor('the recording to start', () => isRecording(main), 20_000);
    await sleep(2500);
    xdotool('key', 'F10');
    await waitFor('the editor to show the session', () => main.$('#main-export-btn:not([disabled]) >> xpath=//ancestor::*[@id="app-shell"]//canvas'), 60_000);
    await waitFor('the mixed video', () => {
      const root = join(videos, 'Tavlet');
      return existsSync(root) && readdirSync(root).some((d) => existsSync(join(root, d, 'muxed_screen.mp4')));
    }, 60_000);
    await sleep(500);

    await main.keyboard.press('Space');
    await waitFor('playback', () => main.$('button[title="Pause (Space)"]'), 5_000);
    assert.equal(await dialogs(), 0, 'Space opened a dialog instead of playing');
    await main.keyboard.press('Space');
    await waitFor('the pause', () => main.$('button[title="Play (Space)"]'), 5_000);
  });

  it('Escape closes the Export dialog and the New Project dialog opened from the Project menu by keys', async () => {
    const main = program.pages.main;
    await main.click('#main-export-btn');
    await waitFor('the export dialog', () => main.$('text=Export Video'), 5_000);
    await main.keyboard.press('Escape');
    await waitFor('the export dialog to close', async () => (await dialogs()) === 0, 3_000);

    await main.focus('#file-menu-btn');
    await main.keyboard.press('Enter');
    await waitFor('the project menu', () => main.$('[role="menu"][aria-label="Project"]'), 3_000);
    await main.keyboard.press('ArrowDown');
    await main.keyboard.press('ArrowUp');
    const focused = await main.evaluate(() => document.activeElement?.textContent ?? '');
    assert.match(focused, /New Recording Project/);
    await main.keyboard.press('Enter');
    // An edited project asks first; the question is answered by keeping it.
    const asked = await waitFor('a dialog', async () => ((await dialogs()) > 0 ? true : null), 5_000);
    assert.ok(asked);
    if (await main.$('text=Save changes?')) await main.getByRole('button', { name: "Don't Save" }).click();
    await waitFor('the new project dialog', () => main.$('text=Set project name and storage folder on this computer'), 5_000);
    await main.keyboard.press('Escape');
    await waitFor('the new project dialog to close', async () => (await dialogs()) === 0, 3_000);
  });

  it('Enter on the delete question deletes nothing', async () => {
    const main = program.pages.main;
    const root = join(videos, 'Tavlet');
    // The recorded session: "Don't Save" above may have left it without a document, and the library lists it either way.
    const session = readdirSync(root).map((d) => join(root, d)).find((d) => existsSync(join(d, 'muxed_screen.mp4')));
    const copy = `${session}_copy`;
    cpSync(session, copy, { recursive: true });
    await main.click('#open-projects-library-btn');
    const card = await waitFor('two library cards', async () => {
      const cards = main.locator('[data-testid="project-card"]');
      return (await cards.count()) >= 2 ? cards : null;
    }, 15_000);
    await card.locator('[title="Delete Project"]').first().click();
    await waitFor('the delete question', () => main.$('text=permanently delete'), 3_000);
    await main.keyboard.press('Enter');
    await sleep(1000);
    assert.ok(existsSync(copy) && existsSync(session), 'Enter deleted a project');
    assert.deepEqual(pageErrors, []);
  });
});

// Damaged project documents in the projects folder, in the real program: the
// library lists them beside the good ones and says they cannot be opened;
// opening one says what is wrong in words and leaves it as it was; its
// recording, when there is one, opens as a fresh project, and only the user's
// save replaces the document, whose copy stays beside it; a document with
// absurd numbers opens mended with a message and the window stays usable; a
// killed save's temporary file goes with the next save.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startProgram, waitFor } from './harness.mjs';

describe('damaged documents in the projects folder', { timeout: 180_000 }, () => {
  let program;
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-damaged-'));
  const root = join(home, 'Videos', 'Tavlet');
  const docOf = (name) => join(root, name, 'project.tavletproj');
  const texts = {};
  const pageErrors = [];

  const documentFor = (name, extra = {}) => ({
    version: '1.0.0',
    id: `proj_${name}`,
    name,
    sessionDir: join(root, name),
    scenes: [{ id: 's1', sessionDir: join(root, name), type: 'record', videoSrc: join(root, name, 'muxed_screen.mp4'), audioSrc: '', webcamSrc: '', durationMs: 2000, events: [] }],
    keyframes: [{ id: 1, timeMs: 200, durationMs: 1000, zoomScale: 2, focalXRatio: 0.5, focalYRatio: 0.5 }],
    cuts: [],
    trimRange: { inTimeMs: 0, outTimeMs: 2000 },
    ...extra,
  });

  before(async () => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
    for (const name of ['Good', 'Huge', 'Truncated', 'NotANumber']) mkdirSync(join(root, name), { recursive: true });
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'color=c=gray:s=320x180:r=30:d=2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', join(root, 'Good', 'muxed_screen.mp4')]);
    for (const name of ['Huge', 'Truncated']) execFileSync('cp', [join(root, 'Good', 'muxed_screen.mp4'), join(root, name, 'muxed_screen.mp4')]);
    const good = JSON.stringify(documentFor('Good'), null, 2);
    texts.Good = good;
    // Two scene lengths of 1e308: each beyond any recording, their sum Infinity in the page.
    const huge = documentFor('Huge');
    huge.scenes = [{ ...huge.scenes[0], durationMs: '@@' }, { ...huge.scenes[0], id: 's2', durationMs: '@@' }];
    texts.Huge = JSON.stringify(huge, null, 2).replaceAll('"@@"', '1e308');
    texts.Truncated = good.slice(0, Math.floor(good.length / 2));
    // What a writer that prints non-finite numbers as they are would leave.
    texts.NotANumber = JSON.stringify(documentFor('NotANumber', { durationSecs: '@@' }), null, 2).replace('"@@"', 'NaN');
    for (const [name, text] of Object.entries(texts)) writeFileSync(docOf(name), text);
    program = await startProgram({ env: { XDG_CONFIG_HOME: join(home, 'config') } });
    program.pages.main.on('pageerror', (error) => pageErrors.push(error.message));
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  const openLibrary = async (main) => {
    await main.click('#open-projects-library-btn');
    await waitFor('four project cards', async () => (await main.$$('[data-testid="project-card"]')).length === 4, 30_000);
  };
  const card = (main, name) => main.locator('[data-testid="project-card"]', { hasText: name });
  // Opens a card; with a project open, the editor asks first and is told not to save.
  const openCard = async (main, name) => {
    await openLibrary(main);
    await card(main, name).click();
    const dontSave = main.getByRole('button', { name: "Don't Save" });
    if (await dontSave.isVisible().catch(() => false)) await dontSave.click();
  };
  const damagedDialog = (main) => main.getByRole('dialog').filter({ has: main.getByTestId('damaged-document') });
  const toastWith = (main, text) => waitFor(`a message with ${text}`, async () => {
    const toasts = await main.locator('[data-sonner-toast]').allTextContents();
    return toasts.find((t) => t.includes(text)) ?? null;
  }, 30_000);

  it('lists every session, says which cannot be opened, and leaves their files as they are', async () => {
    const main = program.pages.main;
    await openLibrary(main);
    for (const name of ['Truncated', 'NotANumber']) {
      assert.equal(await card(main, name).getByTestId('project-card-damaged').textContent(), 'Cannot be opened');
    }
    for (const name of ['Good', 'Huge']) assert.equal(await card(main, name).getByTestId('project-card-damaged').count(), 0);
    await main.keyboard.press('Escape');

    // A good project first, so a refusal can be seen to leave it open.
    await openCard(main, 'Good');
    await toastWith(main, 'Project "Good" opened!');
    // No recording beside it: the words alone, and nothing to open.
    await openCard(main, 'NotANumber');
    const dialog = damagedDialog(main);
    await dialog.waitFor({ timeout: 30_000 });
    assert.equal(await dialog.getByRole('heading').first().textContent(), '"NotANumber" cannot be opened');
    const words = await dialog.textContent();
    assert.match(words, /The project's file is damaged: its text is no longer a project/);
    assert.match(words, /No recording that plays was found/);
    assert.ok(!words.includes(root) && !/parse|literal/.test(words), words);
    assert.equal(await dialog.getByRole('button', { name: 'Open Recording as New Project' }).count(), 0);
    await main.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: 30_000 });
    // Nothing of the refused document was applied or written.
    assert.equal(await main.locator('#app-shell').getByText('Good', { exact: true }).count() > 0, true);
    await new Promise((r) => setTimeout(r, 2000));
    for (const name of ['Truncated', 'NotANumber']) assert.equal(readFileSync(docOf(name), 'utf8'), texts[name]);
  });

  it('opens a truncated document\'s recording as a fresh project, and only a save replaces the document', async () => {
    const main = program.pages.main;
    await openCard(main, 'Truncated');
    const dialog = damagedDialog(main);
    await dialog.waitFor({ timeout: 30_000 });
    const words = await dialog.textContent();
    assert.match(words, /The project's file ends too early: it was cut off while it was being written/);
    assert.match(words, /Its recording is intact/);
    assert.ok(!words.includes(root), words);
    const offer = dialog.getByRole('button', { name: 'Open Recording as New Project' });
    assert.equal(await offer.evaluate((button) => button === document.activeElement), true);
    await offer.click();
    const message = await toastWith(main, 'opened from its recording');
    await waitFor('the fresh project\'s timeline', () => main.$('[data-testid="timeline-area"] >> text=Scene 1'), 20_000);
    assert.equal(await main.locator('[data-testid="error-boundary"]').count(), 0);

    // The document is as it was, past any autosave; its bytes are kept beside it as well.
    const folder = join(root, 'Truncated');
    const copies = () => readdirSync(folder).filter((name) => /^project\.damaged-\d{8}-\d{6}\.tavletproj$/.test(name));
    assert.equal(copies().length, 1, readdirSync(folder).join(', '));
    assert.ok(message.includes(copies()[0]) && !message.includes(root), message);
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal(readFileSync(docOf('Truncated'), 'utf8'), texts.Truncated);
    assert.equal(readFileSync(join(folder, copies()[0]), 'utf8'), texts.Truncated);

    await main.locator('#app-shell').focus().catch(() => {});
    await main.keyboard.press('Control+s');
    const saved = await waitFor('the new document', () => {
      const text = readFileSync(docOf('Truncated'), 'utf8');
      return text === texts.Truncated ? null : JSON.parse(text);
    }, 15_000);
    assert.equal(saved.name, 'Truncated');
    assert.deepEqual(saved.cuts, []);
    assert.equal(saved.scenes.length, 1);
    assert.ok(saved.scenes[0].videoSrc.includes('Truncated/muxed_screen.mp4'), saved.scenes[0].videoSrc);
    assert.deepEqual(copies().map((name) => readFileSync(join(folder, name), 'utf8')), [texts.Truncated]);
  });

  it('opens scene lengths of 1e308 with a message, and the window stays usable', async () => {
    const main = program.pages.main;
    await openCard(main, 'Huge');
    const message = await toastWith(main, 'held damaged values');
    assert.ok(message.includes(docOf('Huge')) && message.includes('scenes[0].durationMs'), message);
    await waitFor('the timeline of the mended project', () => main.$('[data-testid="timeline-area"] >> text=Scene 2'), 20_000);
    assert.equal(await main.locator('[data-testid="error-boundary"]').count(), 0);
    assert.equal(readFileSync(docOf('Huge'), 'utf8'), texts.Huge);

    await openCard(main, 'Good');
    await toastWith(main, 'Project "Good" opened!');
    assert.deepEqual(pageErrors, []);
  });

  it('removes a killed save\'s temporary file with the next save', async () => {
    const main = program.pages.main;
    const leftover = join(root, 'Good', '.project.tavletproj.k1LLed');
    writeFileSync(leftover, texts.Good.slice(0, 40));
    await main.locator('#app-shell').focus().catch(() => {});
    await main.keyboard.press('Control+s');
    await waitFor('the leftover to go', () => !existsSync(leftover), 15_000);
    assert.equal(JSON.parse(readFileSync(docOf('Good'), 'utf8')).name, 'Good');
  });
});

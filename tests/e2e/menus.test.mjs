// The editor's menus and the recording setup's microphone switch in the real
// program: every menu, opened with the mouse or from the keyboard, takes the
// arrow keys at once and gives the focus back to its button on Escape; the
// setup's switch is apart from the device's name, and the toolbar agrees
// with it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startProgram, userFolders, waitFor } from './harness.mjs';

const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return { id: el?.id ?? '', role: el?.getAttribute('role') ?? '', text: el?.textContent ?? '' };
});

describe('menus and the setup microphone switch in the program', { timeout: 120_000 }, () => {
  let program;
  const { env, remove } = userFolders('menus');

  before(async () => { program = await startProgram({ env }); });
  after(async () => {
    await program?.stop();
    remove();
  });

  it('moves into every menu however it opened, and Escape gives the focus back', async () => {
    const { main } = program.pages;
    const menus = [
      { trigger: main.locator('#file-menu-btn'), first: 'New Recording Project', last: 'Privacy & Security' },
      { trigger: main.getByRole('button', { name: 'Microphone', exact: true }), first: null, last: null },
    ];
    for (const menu of menus) {
      for (const how of ['click', 'Enter', 'ArrowDown']) {
        const what = `${await menu.trigger.getAttribute('aria-label') ?? 'Project'} opened with ${how}`;
        if (how === 'click') await menu.trigger.click();
        else {
          await menu.trigger.focus();
          await main.keyboard.press(how);
        }
        await waitFor(`the menu (${what})`, async () => (await main.locator('[role="menu"]').count()) === 1, 10_000);
        await waitFor(`an item (${what})`, async () =>
          (await main.locator('[role="menu"] [role^="menuitem"]').count()) > 0, 10_000);
        await main.keyboard.press('End');
        await main.keyboard.press('ArrowDown');
        const first = await focused(main);
        assert.match(first.role, /^menuitem/, what);
        if (menu.first) assert.ok(first.text.includes(menu.first), `${what}: ${first.text}`);
        await main.keyboard.press('ArrowUp');
        const last = await focused(main);
        assert.match(last.role, /^menuitem/, what);
        if (menu.last) assert.ok(last.text.includes(menu.last), `${what}: ${last.text}`);
        await main.keyboard.press('Escape');
        assert.equal(await main.locator('[role="menu"]').count(), 0, what);
        assert.equal(await menu.trigger.evaluate((el) => el === document.activeElement), true, what);
      }
    }
  });

  it("keeps the microphone on when its name is clicked, and the toolbar follows the switch", async () => {
    const { main } = program.pages;
    const toolbarMic = main.locator('#mic-toggle-btn');
    await waitFor('the microphone on', async () => (await toolbarMic.getAttribute('aria-label')) === 'Disable Microphone', 10_000);
    await main.click('#record-stop-btn');
    const setup = main.getByRole('dialog', { name: 'Recording Setup' });
    await setup.waitFor();
    const micSwitch = setup.getByRole('switch', { name: 'Microphone' });
    const card = micSwitch.locator('xpath=..');
    // The card's first line is the device's name.
    const name = card.locator('.truncate').first();
    await name.click();
    assert.equal(await micSwitch.getAttribute('aria-checked'), 'true');
    assert.equal(await toolbarMic.getAttribute('aria-label'), 'Disable Microphone');

    await micSwitch.click();
    await waitFor('the switch off', async () => (await micSwitch.getAttribute('aria-checked')) === 'false', 10_000);
    assert.equal(await toolbarMic.getAttribute('aria-label'), 'Enable Microphone');
    assert.ok(await card.getByText('Muted').isVisible());
    await micSwitch.click();
    await waitFor('the switch on', async () => (await micSwitch.getAttribute('aria-checked')) === 'true', 10_000);
    assert.equal(await toolbarMic.getAttribute('aria-label'), 'Disable Microphone');
    await main.keyboard.press('Escape');
    await waitFor('the setup to close', async () => (await setup.count()) === 0, 10_000);
  });
});

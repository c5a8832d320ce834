// Every menu of the editor with real input: whether it was opened with the
// mouse or from the keyboard, the arrow keys reach its items at once, and
// Escape gives the focus back to its button.
import '../index.css';

import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { userEvent } from '@vitest/browser/context';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../api/fakeIpc.test-support';
import { AppShell } from './AppShell';
import { fakeDeps } from '../project/state/editorDeps.test-support';

afterEach(cleanup);

const devices = [
  { id: 'mic_a', name: 'Desk Microphone', device_type: 'input', is_default: true },
  { id: 'mic_b', name: 'Headset Microphone', device_type: 'input', is_default: false },
];

const menus = [
  { name: 'Project', trigger: () => document.getElementById('file-menu-btn')!, first: 'New Recording Project', last: 'Privacy & Security' },
  { name: 'Microphone', trigger: () => screen.getByRole('button', { name: 'Microphone' }), first: 'Desk Microphone', last: 'Headset Microphone' },
];

// How the menu is opened; each leaves the focus where a user's next key goes.
const openings = [
  { how: 'a click', open: (trigger: HTMLElement) => userEvent.click(trigger, { timeout: 10_000 }) },
  {
    how: 'Enter',
    open: async (trigger: HTMLElement) => {
      trigger.focus();
      await userEvent.keyboard('{Enter}');
    },
  },
  {
    how: 'ArrowDown',
    open: async (trigger: HTMLElement) => {
      trigger.focus();
      await userEvent.keyboard('{ArrowDown}');
    },
  },
];

const focusedText = () => (document.activeElement as HTMLElement | null)?.textContent ?? '';

describe.each(menus)('the $name menu', (menu) => {
  it.each(openings)('opened with $how, follows the arrow keys and gives the focus back on Escape', async ({ open }) => {
    installFakeIpc();
    const deps = fakeDeps();
    deps.commands.getAudioInputDevices = vi.fn(async () => devices);
    render(<AppShell deps={deps} />);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Microphone' })).toBeTruthy());
    const trigger = menu.trigger();

    await open(trigger);
    await waitFor(() => expect(screen.getByRole('menu')).toBeTruthy());
    // The device list is read again on opening: wait until it is drawn.
    await waitFor(() => expect(screen.getByRole('menu').textContent).toContain(menu.last));
    await userEvent.keyboard('{Home}');
    expect(focusedText()).toContain(menu.first);
    await userEvent.keyboard('{End}');
    expect(focusedText()).toContain(menu.last);
    await userEvent.keyboard('{ArrowDown}');
    expect(focusedText()).toContain(menu.first);
    await userEvent.keyboard('{ArrowUp}');
    expect(focusedText()).toContain(menu.last);

    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it('opened with a click, takes ArrowDown onto its first item', async () => {
    installFakeIpc();
    const deps = fakeDeps();
    deps.commands.getAudioInputDevices = vi.fn(async () => devices);
    render(<AppShell deps={deps} />);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Microphone' })).toBeTruthy());
    await userEvent.click(menu.trigger(), { timeout: 10_000 });
    await waitFor(() => expect(screen.getByRole('menu').textContent).toContain(menu.last));
    await userEvent.keyboard('{ArrowDown}');
    expect(focusedText()).toContain(menu.first);
  });
});

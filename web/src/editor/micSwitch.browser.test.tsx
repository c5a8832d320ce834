// The recording setup's microphone switch in the whole editor, with real
// clicks: the device's name beside it is no part of it, and the setup and the
// toolbar show the one microphone choice alike.
import '../index.css';

import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { userEvent } from '@vitest/browser/context';
import { afterEach, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../api/fakeIpc.test-support';
import { AppShell } from './AppShell';
import { fakeDeps } from '../project/state/editorDeps.test-support';

afterEach(cleanup);

const click = (element: Element) => userEvent.click(element, { timeout: 10_000 });

it('turns the microphone off from its switch only, and the toolbar follows the setup both ways', async () => {
  installFakeIpc();
  const deps = fakeDeps();
  deps.commands.getAudioInputDevices = vi.fn(async () => [
    { id: 'mic_a', name: 'Desk Microphone', device_type: 'input', is_default: true },
  ]);
  render(<AppShell deps={deps} />);
  const toolbarMic = () => document.getElementById('mic-toggle-btn')!;
  await waitFor(() => expect(toolbarMic().getAttribute('aria-label')).toBe('Disable Microphone'));

  await click(document.getElementById('record-stop-btn')!);
  const setup = await screen.findByRole('dialog', { name: 'Recording Setup' });
  const micSwitch = within(setup).getByRole('switch', { name: 'Microphone' });
  const name = await within(setup).findByText('Desk Microphone');
  expect(micSwitch.contains(name)).toBe(false);

  await click(name);
  expect(micSwitch.getAttribute('aria-checked')).toBe('true');
  expect(toolbarMic().getAttribute('aria-label')).toBe('Disable Microphone');

  await click(micSwitch);
  await waitFor(() => expect(micSwitch.getAttribute('aria-checked')).toBe('false'));
  expect(within(setup).getByText('Muted')).toBeTruthy();
  expect(toolbarMic().getAttribute('aria-label')).toBe('Enable Microphone');
  expect(deps.stored.get('tv_mic')).toBe('false');

  await click(micSwitch);
  await waitFor(() => expect(micSwitch.getAttribute('aria-checked')).toBe('true'));
  expect(toolbarMic().getAttribute('aria-label')).toBe('Disable Microphone');
});

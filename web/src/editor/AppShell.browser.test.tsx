import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../api/fakeIpc.test-support';
import { AppShell } from './AppShell';
import { fakeDeps } from '../project/state/editorDeps.test-support';

afterEach(cleanup);

it('mounts the whole editor in the browser and opens a project into the preview and timeline', async () => {
  installFakeIpc();
  const errors = vi.spyOn(console, 'error');
  const deps = fakeDeps({ openDialog: vi.fn(async () => '/v/Launch/project.tavletproj') });
  deps.commands.loadProjectData.mockResolvedValue({
    path: '/v/Launch/project.tavletproj',
    data: { name: 'Launch demo', scenes: [{ sessionDir: '/v/Launch', videoSrc: '/v/Launch/muxed_screen.mp4', durationMs: 4000 }] },
  });
  render(<AppShell deps={deps} />);
  expect(screen.getByTestId('record-stage')).toBeTruthy();
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'o', ctrlKey: true }));
    await new Promise((resolve) => setTimeout(resolve, 200));
  });
  expect(screen.getByTestId('edit-workspace')).toBeTruthy();
  expect(document.querySelector('canvas')).toBeTruthy();
  expect(screen.queryByText('Record a video to start editing')).toBeNull();
  // React reports render faults (keys, updates during render, bad props) as console errors.
  expect(errors.mock.calls.filter(([first]) => String(first).startsWith('Warning:'))).toEqual([]);
});

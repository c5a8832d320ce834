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
  });
  expect(await screen.findByTestId('edit-workspace')).toBeTruthy();
  expect(document.querySelector('canvas')).toBeTruthy();
  expect(screen.queryByText('Record a video to start editing')).toBeNull();
  // React reports render faults (keys, updates during render, bad props) as console errors.
  expect(errors.mock.calls.filter(([first]) => String(first).startsWith('Warning:'))).toEqual([]);
});

it("opens a project's Background panel on the tab and swatch of its own background", async () => {
  installFakeIpc();
  const deps = fakeDeps({ openDialog: vi.fn(async () => '/v/Aurora/project.tavletproj') });
  deps.commands.loadProjectData.mockResolvedValue({
    path: '/v/Aurora/project.tavletproj',
    data: {
      name: 'Aurora talk',
      canvasConfig: { bgType: 'aurora' },
      scenes: [{ sessionDir: '/v/Aurora', videoSrc: '/v/Aurora/muxed_screen.mp4', durationMs: 4000 }],
    },
  });
  render(<AppShell deps={deps} />);
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'o', ctrlKey: true }));
  });
  expect(await screen.findByTestId('edit-workspace')).toBeTruthy();
  expect(screen.getByRole('tab', { name: 'Mesh' }).getAttribute('aria-selected')).toBe('true');
  expect(screen.getByRole('button', { name: 'Northern Aurora' }).getAttribute('aria-pressed')).toBe('true');
});

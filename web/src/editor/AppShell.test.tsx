// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../api/fakeIpc.test-support';
import { AppShell } from './AppShell';
import { fakeDeps } from '../project/state/editorDeps.test-support';

beforeEach(() => {
  installFakeIpc();
});
afterEach(cleanup);

const projectDocument = {
  id: 'proj_1',
  name: 'Launch demo',
  sessionDir: '/v/Launch',
  scenes: [{ id: 's', sessionDir: '/v/Launch', videoSrc: '/v/Launch/muxed_screen.mp4', audioSrc: '', durationMs: 4000 }],
  keyframes: [],
  cuts: [],
};

describe('AppShell', () => {
  it('opens a project file from Ctrl+O into edit mode and writes nothing', async () => {
    const deps = fakeDeps({ openDialog: vi.fn(async () => '/v/Launch/project.tavletproj') });
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/Launch/project.tavletproj', data: projectDocument });
    render(<AppShell deps={deps} />);
    await act(async () => {
      fireEvent.keyDown(window, { key: 'o', ctrlKey: true });
    });
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    expect(deps.commands.loadProjectData).toHaveBeenCalledWith('/v/Launch/project.tavletproj');
    expect(screen.getAllByText('Launch demo').length).toBeGreaterThan(0);
    expect(screen.getByTestId('edit-workspace')).toBeTruthy();
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
  });

  it('asks before closing an edited project and closes through exit_app on "Don\'t Save"', async () => {
    const deps = fakeDeps({ openDialog: vi.fn(async () => '/v/Launch/project.tavletproj') });
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/Launch/project.tavletproj', data: projectDocument });
    render(<AppShell deps={deps} />);
    await act(async () => {
      fireEvent.keyDown(window, { key: 'o', ctrlKey: true });
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    await act(async () => {
      fireEvent.click(screen.getByTitle('Click to rename project'));
    });
    const field = screen.getByDisplayValue('Launch demo');
    await act(async () => {
      fireEvent.change(field, { target: { value: 'Renamed' } });
      fireEvent.keyDown(field, { key: 'Enter' });
    });
    await act(async () => {
      fireEvent.click(screen.getByTitle('Close Tavlet'));
    });
    expect(screen.getByText('Save changes?')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: "Don't Save" }));
    });
    expect(deps.exitApp).toHaveBeenCalledTimes(1);
  });
});

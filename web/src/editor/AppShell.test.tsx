// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc, type FakeIpc } from '../api/fakeIpc.test-support';
import { AppShell } from './AppShell';
import { fakeDeps } from '../project/state/editorDeps.test-support';

let ipc: FakeIpc;
beforeEach(() => {
  ipc = installFakeIpc();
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
    const field = screen.getByLabelText('Project name');
    await act(async () => {
      fireEvent.change(field, { target: { value: 'Renamed' } });
      fireEvent.keyDown(field, { key: 'Enter' });
    });
    // The window frame's close reaches the page as "close-requested".
    await act(async () => {
      ipc.deliver('close-requested', null);
    });
    expect(screen.getByText('Save changes?')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: "Don't Save" }));
    });
    expect(deps.exitApp).toHaveBeenCalledTimes(1);
  });

  async function openLaunchProject(deps: ReturnType<typeof fakeDeps>) {
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/Launch/project.tavletproj', data: projectDocument });
    render(<AppShell deps={deps} />);
    await act(async () => {
      fireEvent.keyDown(window, { key: 'o', ctrlKey: true });
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
  }

  it('the setup\'s project name belongs to the next recording: after "Don\'t Save" and a cancelled setup the open project keeps its name and nothing is written', async () => {
    const deps = fakeDeps({ openDialog: vi.fn(async () => '/v/Launch/project.tavletproj') });
    await openLaunchProject(deps);
    await act(async () => {
      fireEvent.click(document.getElementById('record-stop-btn')!);
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: "Don't Save" }));
    });
    // Opening the project put its name in the field.
    const field = screen.getByPlaceholderText('Untitled Project') as HTMLInputElement;
    expect(field.value).toBe('Launch demo');
    await act(async () => {
      fireEvent.change(field, { target: { value: 'Take two' } });
    });
    await act(async () => {
      fireEvent.click(screen.getAllByRole('button', { name: 'Cancel (Esc)' })[0]);
      await new Promise((resolve) => setTimeout(resolve, 1700));
    });
    expect(screen.queryByText('Recording Setup')).toBeNull();
    expect(screen.getAllByText('Launch demo').length).toBeGreaterThan(0);
    expect(screen.queryByText('Take two')).toBeNull();
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
  });

  it('while a recording runs, Ctrl+O, Ctrl+N and Ctrl+P open, start or replace nothing', async () => {
    const deps = fakeDeps({ openDialog: vi.fn(async () => '/v/Launch/project.tavletproj') });
    deps.commands.getAppStatus.mockResolvedValue({ is_recording: true, is_paused: false, duration_secs: 4, version: '1.2.2' });
    render(<AppShell deps={deps} />);
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    await waitFor(() => expect(document.getElementById('record-stop-btn')?.textContent).toBe('Stop'));
    await act(async () => {
      for (const key of ['o', 'n', 'p']) fireEvent.keyDown(window, { key, ctrlKey: true });
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    expect(deps.openDialog).not.toHaveBeenCalled();
    expect(deps.commands.loadProjectData).not.toHaveBeenCalled();
    expect(screen.queryByText('Tavlet Projects Library')).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('the title bar\'s Settings button opens the inspector\'s Settings section and focuses its header', async () => {
    render(<AppShell deps={fakeDeps()} />);
    const header = () => document.querySelector<HTMLButtonElement>('#inspector-settings button[aria-expanded]')!;
    if (header().getAttribute('aria-expanded') === 'true') {
      await act(async () => {
        fireEvent.click(header());
      });
    }
    expect(header().getAttribute('aria-expanded')).toBe('false');
    await act(async () => {
      fireEvent.click(document.getElementById('settings-btn')!);
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    expect(header().getAttribute('aria-expanded')).toBe('true');
    expect(document.activeElement).toBe(header());
  });
});

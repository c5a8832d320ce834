// @vitest-environment happy-dom
// An area of the editor that fails while drawing takes only itself down: the
// rest of the window stays usable and another project draws it afresh.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../api/fakeIpc.test-support';
import { fakeDeps } from '../project/state/editorDeps.test-support';
import { AppShell } from './AppShell';

const timelineFails = vi.hoisted(() => ({ value: true }));
vi.mock('../timeline/Timeline', () => ({
  Timeline: () => {
    if (timelineFails.value) throw new RangeError('Invalid array length');
    return <div>timeline drawn</div>;
  },
}));

beforeEach(() => {
  installFakeIpc();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const documentAt = (dir: string, name: string) => ({
  path: `${dir}/project.tavletproj`,
  data: { name, sessionDir: dir, scenes: [{ id: 's', sessionDir: dir, videoSrc: `${dir}/muxed_screen.mp4`, durationMs: 4000 }] },
});

it('keeps the window usable around a failing timeline and draws it again for the next project', async () => {
  const deps = fakeDeps();
  deps.commands.loadProjectData.mockImplementation((async (path: string) =>
    documentAt(path.slice(0, path.lastIndexOf('/')), path.includes('/A/') ? 'First' : 'Second')) as never);
  const view = render(<AppShell deps={deps} />);
  const settle = () => new Promise((resolve) => setTimeout(resolve, 50));
  const openFile = async (path: string) => {
    deps.openDialog.mockResolvedValueOnce(path);
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'o', ctrlKey: true }));
      await settle();
    });
    // With a project open, the editor asks first.
    const dontSave = screen.queryByText("Don't Save");
    if (dontSave) {
      await act(async () => {
        fireEvent.click(dontSave);
        await settle();
      });
    }
  };

  await openFile('/v/A/project.tavletproj');
  const timelineArea = screen.getByTestId('timeline-area');
  expect(within(timelineArea).getByRole('alert').textContent).toContain('The timeline stopped working');
  expect(screen.getAllByText('First').length).toBeGreaterThan(0);
  expect(within(screen.getByTestId('preview-area')).queryByRole('alert')).toBeNull();
  const inspector = view.container.querySelector('aside') as HTMLElement;
  expect(within(inspector).queryByRole('alert')).toBeNull();
  expect(within(inspector).getAllByRole('button').length).toBeGreaterThan(0);

  timelineFails.value = false;
  await openFile('/v/B/project.tavletproj');
  expect(screen.getAllByText('Second').length).toBeGreaterThan(0);
  expect(within(screen.getByTestId('timeline-area')).getByText('timeline drawn')).toBeTruthy();
});

// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc, type FakeIpc } from '../api/fakeIpc.test-support';
import type { ProjectEntry } from '../api/types';
import { ProjectsLibrary, type ProjectsLibraryProps } from './ProjectsLibrary';

function entry(name: string, sessionDir: string, extra: Partial<ProjectEntry> = {}): ProjectEntry {
  return {
    id: `proj_${name}`,
    name,
    path: `${sessionDir}/project.tavletproj`,
    session_dir: sessionDir,
    created_at: '2025-03-07 14:05:09',
    updated_at: '2025-03-07 14:05:09',
    duration_secs: 0,
    has_video: true,
    video_path: `${sessionDir}/muxed_screen.mp4`,
    thumbnail_path: null,
    ...extra,
  };
}

const ENTRIES = [
  entry('Tutorial', '/home/u/Videos/Tavlet/Tutorial_20250307_140509', {
    thumbnail_path: '/home/u/Videos/Tavlet/Tutorial_20250307_140509/thumbnail.jpg',
    duration_secs: 125.7,
  }),
  entry('Demo', '/home/u/Videos/Tavlet/Recording_20250308_101010'),
  entry('<b>Review</b>', '/mnt/clips/Review 1'),
];

let ipc: FakeIpc;
let listings: ProjectEntry[][];

function commands(name: string) {
  return ipc.calls.filter((call) => call.cmd === name);
}

function libraryProps(overrides: Partial<ProjectsLibraryProps> = {}): ProjectsLibraryProps {
  return {
    isOpen: true,
    onClose: vi.fn(),
    onSelectProject: vi.fn(),
    onNewProject: vi.fn(),
    onOpenProjectFile: vi.fn(),
    currentProjectSessionDir: null,
    ...overrides,
  };
}

function renderLibrary(overrides: Partial<ProjectsLibraryProps> = {}) {
  const props = libraryProps(overrides);
  render(<ProjectsLibrary {...props} />);
  return props;
}

async function cards() {
  await waitFor(() => expect(screen.queryByText('Scanning project directory...')).toBeNull());
  return screen.queryAllByTestId('project-card');
}

beforeEach(() => {
  ipc = installFakeIpc();
  listings = [ENTRIES];
  ipc.answers.set('list_recent_projects', () => Promise.resolve(listings.length > 1 ? listings.shift() : listings[0]));
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ProjectsLibrary', () => {
  it('shows one card per entry and filters on a session folder fragment', async () => {
    renderLibrary();
    expect(await cards()).toHaveLength(3);
    expect(screen.getByText('3 Projects')).toBeTruthy();

    fireEvent.change(screen.getByPlaceholderText('Search projects by name or date...'), {
      target: { value: 'recording_2025' },
    });
    const left = await cards();
    expect(left).toHaveLength(1);
    expect(within(left[0]).getByText('Demo')).toBeTruthy();
    // The badge keeps counting every entry.
    expect(screen.getByText('3 Projects')).toBeTruthy();
  });

  it('shows names as text, thumbnails through the asset protocol and the duration badge', async () => {
    renderLibrary();
    const [first, , third] = await cards();
    expect(within(third).getByText('<b>Review</b>')).toBeTruthy();
    expect(third.querySelector('b')).toBeNull();
    const img = first.querySelector('img');
    expect(img?.getAttribute('src')).toMatch(
      /^asset:\/\/localhost\/%2Fhome%2Fu%2FVideos%2FTavlet%2FTutorial_20250307_140509%2Fthumbnail\.jpg\?t=\d+$/,
    );
    expect(within(first).getByText('2:05')).toBeTruthy();
    expect(within(third).getByText('Tavlet')).toBeTruthy();
    expect(within(third).queryByText('0:00')).toBeNull();
  });

  it('shows a thumbnail and a length made after the listing as they arrive', async () => {
    renderLibrary();
    const second = (await cards())[1];
    expect(within(second).getByText('Tavlet')).toBeTruthy();
    const dir = '/home/u/Videos/Tavlet/Recording_20250308_101010';
    ipc.deliver('project-card-updated', { session_dir: dir, thumbnail_path: `${dir}/thumbnail.jpg`, duration_secs: 61 });
    await waitFor(() => expect(second.querySelector('img')?.getAttribute('src')).toMatch(/Recording_20250308_101010%2Fthumbnail\.jpg/));
    expect(within(second).getByText('1:01')).toBeTruthy();
    expect(await cards()).toHaveLength(3);
  });

  it('draws a long list a screenful first, then the rest on later turns', async () => {
    listings = [Array.from({ length: 300 }, (_, i) => entry(`P${i}`, `/p/${String(i).padStart(3, '0')}`))];
    renderLibrary();
    await waitFor(() => expect(screen.queryByText('Scanning project directory...')).toBeNull());
    const first = screen.queryAllByTestId('project-card').length;
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThan(300);
    await waitFor(() => expect(screen.queryAllByTestId('project-card')).toHaveLength(300));
    expect(within(screen.queryAllByTestId('project-card')[299]).getByText('P299')).toBeTruthy();
  });

  it('starts each opening of a long list from its first screenful again', async () => {
    listings = [Array.from({ length: 300 }, (_, i) => entry(`P${i}`, `/p/${String(i).padStart(3, '0')}`))];
    const props = libraryProps();
    const view = render(<ProjectsLibrary {...props} />);
    await waitFor(() => expect(screen.queryAllByTestId('project-card')).toHaveLength(300));
    view.rerender(<ProjectsLibrary {...props} isOpen={false} />);
    view.rerender(<ProjectsLibrary {...props} isOpen />);
    expect(commands('list_recent_projects')).toHaveLength(2);
    await waitFor(() => {
      const again = screen.queryAllByTestId('project-card').length;
      expect(again).toBeGreaterThan(0);
      expect(again).toBeLessThan(300);
    });
  });

  it('lists a session whose document cannot be opened beside the others, saying so with the reason', async () => {
    const reason = "Invalid project JSON format: syntax error while parsing value - invalid literal; last read: 'N'";
    listings = [[...ENTRIES, entry('Broken', '/home/u/Videos/Tavlet/Broken', { open_error: reason })]];
    const props = renderLibrary();
    const all = await cards();
    expect(all).toHaveLength(4);
    const damaged = within(all[3]).getByTestId('project-card-damaged');
    expect(damaged.textContent).toBe('Cannot be opened');
    expect(damaged.getAttribute('title')).toBe(reason);
    expect(all.slice(0, 3).map((card) => within(card).queryByTestId('project-card-damaged'))).toEqual([null, null, null]);
    // Opening it still goes through the editor, which says why in the page.
    fireEvent.click(all[3]);
    expect(props.onSelectProject).toHaveBeenCalledWith(expect.objectContaining({ name: 'Broken' }));
  });

  it('opens a card after closing itself, and card buttons do not open it', async () => {
    const props = renderLibrary();
    const [first] = await cards();
    fireEvent.click(within(first).getByTitle('Show in File Manager'));
    expect(props.onSelectProject).not.toHaveBeenCalled();
    expect(commands('reveal_project_in_explorer')[0].args).toEqual({ path: ENTRIES[0].session_dir });

    fireEvent.click(first);
    expect(props.onClose).toHaveBeenCalled();
    expect(props.onSelectProject).toHaveBeenCalledWith(ENTRIES[0]);
  });

  it('duplicates with the source folder alone and reloads the list', async () => {
    const copy = entry('Copy of Demo', '/home/u/Videos/Tavlet/Recording_20250309_090000_Copy');
    listings = [ENTRIES, [copy, ...ENTRIES]];
    ipc.answers.set('duplicate_project', () => Promise.resolve(copy));
    renderLibrary();
    const [, second] = await cards();
    fireEvent.click(within(second).getByTitle('Duplicate Project'));

    await waitFor(() => expect(screen.getAllByTestId('project-card')).toHaveLength(4));
    expect(commands('duplicate_project').map((call) => call.args)).toEqual([{ sourceDir: ENTRIES[1].session_dir }]);
    expect(commands('list_recent_projects')).toHaveLength(2);
  });

  it.each([
    ['Cancel', () => fireEvent.click(screen.getAllByRole('button', { name: 'Cancel' }).at(-1)!)],
    ['Escape', () => fireEvent.keyDown(document.activeElement ?? window, { key: 'Escape' })],
  ])('asks in its own dialog and sends no command when the answer is %s; the library stays open', async (_name, answer) => {
    const confirm = vi.spyOn(window, 'confirm');
    listings = [[ENTRIES[0], entry('Say "hi" & <b>bye</b>', ENTRIES[1].session_dir), ENTRIES[2]]];
    const props = renderLibrary();
    const [, second] = await cards();
    fireEvent.click(within(second).getByTitle('Delete Project'));

    const dialog = screen.getByRole('dialog', { name: 'Delete Project' });
    // The name is text: quotes and brackets shown as typed, never as entities or markup.
    expect(dialog.textContent).toContain('Are you sure you want to permanently delete "Say "hi" & <b>bye</b>"?');
    expect(dialog.contains(document.activeElement)).toBe(true);
    answer();
    expect(screen.queryByRole('dialog', { name: 'Delete Project' })).toBeNull();
    expect(confirm).not.toHaveBeenCalled();
    expect(props.onClose).not.toHaveBeenCalled();
    expect(commands('delete_project_session')).toHaveLength(0);
    expect(await cards()).toHaveLength(3);
  });

  it('the delete question opens on Cancel: Enter right away deletes nothing', async () => {
    renderLibrary();
    const [, second] = await cards();
    fireEvent.click(within(second).getByTitle('Delete Project'));
    expect(document.activeElement?.textContent).toBe('Cancel');
    // A focused button answers Enter with its own click.
    fireEvent.click(document.activeElement!);
    expect(screen.queryByRole('dialog', { name: 'Delete Project' })).toBeNull();
    expect(commands('delete_project_session')).toHaveLength(0);
  });

  it('Escape answers the delete question first, then closes the library', async () => {
    const props = renderLibrary();
    const [, second] = await cards();
    fireEvent.click(within(second).getByTitle('Delete Project'));
    fireEvent.keyDown(document.activeElement ?? window, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Delete Project' })).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.activeElement ?? window, { key: 'Escape' });
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('removes exactly the deleted card without reloading', async () => {
    renderLibrary();
    const [, second] = await cards();
    fireEvent.click(within(second).getByTitle('Delete Project'));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));

    await waitFor(() => expect(screen.getAllByTestId('project-card')).toHaveLength(2));
    expect(commands('delete_project_session')[0].args).toEqual({ sessionDir: ENTRIES[1].session_dir });
    expect(screen.queryByText('Demo')).toBeNull();
    expect(commands('list_recent_projects')).toHaveLength(1);
  });

  it('offers no delete on the open project', async () => {
    renderLibrary({ currentProjectSessionDir: ENTRIES[0].session_dir });
    const [first] = await cards();
    expect(within(first).getByText('Active Project')).toBeTruthy();
    const button = within(first).getByLabelText('The open project cannot be deleted') as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(button);
    expect(screen.queryByRole('dialog', { name: 'Delete Project' })).toBeNull();
    expect(commands('delete_project_session')).toHaveLength(0);
  });

  it('reports a failed listing and shows the empty state', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    ipc.answers.set('list_recent_projects', () => Promise.reject('Access denied'));
    renderLibrary();
    expect(await cards()).toHaveLength(0);
    expect(error).toHaveBeenCalledWith('Failed to list projects:', 'Access denied');
    expect(screen.getByText('No saved projects yet')).toBeTruthy();
  });
});

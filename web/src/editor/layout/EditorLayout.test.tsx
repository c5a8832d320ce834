// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc, type FakeIpc } from '../../api/fakeIpc.test-support';
import { EditorLayout } from './EditorLayout';
import { ProjectMenu, type ProjectMenuProps } from './ProjectMenu';
import { StatusBar } from './StatusBar';
import { TitleBar } from './TitleBar';
import { Toolbar } from './Toolbar';
import { useEditorShortcuts, type ShortcutHandlers } from './editorShortcuts';
import { revealSessionFolder } from './revealSession';

const toasts = vi.hoisted(() => ({ info: vi.fn(), error: vi.fn(), success: vi.fn() }));
vi.mock('sonner', () => ({ toast: toasts }));

let ipc: FakeIpc;

function menuProps(overrides: Partial<ProjectMenuProps> = {}): ProjectMenuProps {
  return {
    projectName: 'Tutorial',
    onRenameProject: vi.fn(),
    saveStatus: 'saved',
    onSave: vi.fn(),
    onSaveAs: vi.fn(),
    onOpen: vi.fn(),
    onNew: vi.fn(),
    onOpenLibrary: vi.fn(),
    onImportVideo: vi.fn(),
    onAppendRecording: vi.fn(),
    canAppend: true,
    isRecording: false,
    version: '1.2.2',
    ...overrides,
  };
}

function renderLayout(state: { isRecording: boolean; isPaused?: boolean; hasScenes?: boolean; isPreparing?: boolean }) {
  const handlers = {
    onModeChange: vi.fn(),
    onOpenLibrary: vi.fn(),
    onOpenSupport: vi.fn(),
    onOpenSettings: vi.fn(),
    onTogglePause: vi.fn(),
    onRecordClick: vi.fn(),
    onOpenExport: vi.fn(),
  };
  render(
    <EditorLayout
      titleBar={
        <TitleBar
          mode="record"
          onModeChange={handlers.onModeChange}
          isRecording={state.isRecording}
          projectMenu={<ProjectMenu {...menuProps({ isRecording: state.isRecording })} />}
          onOpenLibrary={handlers.onOpenLibrary}
          onOpenSupport={handlers.onOpenSupport}
          onOpenSettings={handlers.onOpenSettings}
        />
      }
      toolbar={
        <Toolbar
          isRecording={state.isRecording}
          isPreparing={state.isPreparing}
          isPaused={state.isPaused ?? false}
          audioControls={<span>mic picker</span>}
          fpsSegment={<span data-testid="fps-segment">30 FPS | 60 FPS</span>}
          webcamControls={<span>webcam switch</span>}
          onTogglePause={handlers.onTogglePause}
          onRecordClick={handlers.onRecordClick}
          hasScenes={state.hasScenes ?? false}
          onOpenExport={handlers.onOpenExport}
        />
      }
      inspector={<div>inspector</div>}
      workspace={<div>workspace</div>}
      statusBar={<StatusBar version="1.2.2" isRecording={state.isRecording} duration={3725} />}
    />,
  );
  return handlers;
}

const byId = (id: string) => document.getElementById(id);

beforeEach(() => {
  ipc = installFakeIpc();
  Object.values(toasts).forEach((fn) => fn.mockClear());
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('editor layout', () => {
  it.each([
    [false, { library: true, fps: true, menu: true, pause: false, record: 'Record', time: false }],
    [true, { library: false, fps: false, menu: false, pause: true, record: 'Stop', time: true }],
  ])('recording %s: shows exactly its controls', (isRecording, expected) => {
    renderLayout({ isRecording });
    expect(!!byId('open-projects-library-btn')).toBe(expected.library);
    expect(!!screen.queryByTestId('fps-segment')).toBe(expected.fps);
    expect(!!byId('file-menu-btn')).toBe(expected.menu);
    expect(!!byId('pause-resume-btn')).toBe(expected.pause);
    expect(byId('record-stop-btn')?.textContent).toBe(expected.record);
    expect(!!screen.queryByText('1:02:05')).toBe(expected.time);
    expect((byId('main-export-btn') as HTMLButtonElement).disabled).toBe(isRecording);
    for (const id of ['app-shell', 'titlebar', 'tab-record', 'tab-edit', 'support-btn', 'settings-btn']) {
      expect(byId(id)).toBeTruthy();
    }
  });

  it('reads Resume while paused and wires the toolbar and title bar buttons', () => {
    const handlers = renderLayout({ isRecording: true, isPaused: true });
    fireEvent.click(byId('pause-resume-btn')!);
    fireEvent.click(byId('record-stop-btn')!);
    fireEvent.click(byId('tab-edit')!);
    fireEvent.click(byId('support-btn')!);
    expect(byId('pause-resume-btn')?.textContent).toBe('Resume');
    expect(handlers.onTogglePause).toHaveBeenCalledTimes(1);
    expect(handlers.onRecordClick).toHaveBeenCalledTimes(1);
    expect(handlers.onModeChange).toHaveBeenCalledWith('edit');
    expect(handlers.onOpenSupport).toHaveBeenCalledTimes(1);
  });

  it('while a recording is prepared the Record button reads Cancel and there is no Pause', () => {
    const handlers = renderLayout({ isRecording: true, isPreparing: true });
    expect(byId('record-stop-btn')?.textContent).toBe('Cancel');
    expect(byId('pause-resume-btn')).toBeNull();
    fireEvent.click(byId('record-stop-btn')!);
    expect(handlers.onRecordClick).toHaveBeenCalledTimes(1);
  });

  it.each([
    [false, 'info'],
    [true, 'dialog'],
  ])('export with scenes %s opens the %s', (hasScenes, outcome) => {
    const handlers = renderLayout({ isRecording: false, hasScenes });
    fireEvent.click(byId('main-export-btn')!);
    expect(handlers.onOpenExport).toHaveBeenCalledTimes(outcome === 'dialog' ? 1 : 0);
    expect(toasts.info).toHaveBeenCalledTimes(outcome === 'info' ? 1 : 0);
  });

  it('leaves moving, minimising, maximising and closing to the window frame: no window request from the bar', () => {
    renderLayout({ isRecording: false });
    for (const title of ['Minimize Window', 'Maximize / Restore Window', 'Close Tavlet']) {
      expect(screen.queryByTitle(title)).toBeNull();
    }
    fireEvent.mouseDown(byId('titlebar')!, { button: 0 });
    fireEvent.mouseDown(byId('support-btn')!, { button: 0 });
    expect(ipc.calls.filter((call) => call.cmd.startsWith('plugin:window|'))).toEqual([]);
  });
});

describe('ProjectMenu', () => {
  it('runs an item after closing the drop-down and opens the privacy page', () => {
    const props = menuProps({ onRevealInExplorer: vi.fn() });
    render(<ProjectMenu {...props} />);
    const open = () => fireEvent.click(byId('file-menu-btn')!);
    const table: [string, () => void][] = [
      ['New Recording Project', props.onNew],
      ['Open Project File...', props.onOpen],
      ['Recent Projects Library', props.onOpenLibrary],
      ['Save Project', props.onSave],
      ['Save Project As...', props.onSaveAs],
      ['Import Video…', props.onImportVideo],
      ['Append Recording', props.onAppendRecording],
      ['Show Session in File Manager', props.onRevealInExplorer!],
    ];
    for (const [label, handler] of table) {
      open();
      fireEvent.click(screen.getByText(label));
      expect(handler).toHaveBeenCalledTimes(1);
      expect(screen.queryByRole('menu')).toBeNull();
    }
    open();
    fireEvent.click(screen.getByText('Privacy & Security'));
    expect(screen.getByText('Privacy Policy & Security')).toBeTruthy();
  });

  it('offers the appends only while they may run', () => {
    const props = menuProps({ canAppend: false });
    render(<ProjectMenu {...props} />);
    fireEvent.click(byId('file-menu-btn')!);
    for (const label of ['Import Video…', 'Append Recording']) {
      const item = screen.getByText(label).closest('button')!;
      expect(item.disabled).toBe(true);
      fireEvent.click(item);
    }
    expect(props.onImportVideo).not.toHaveBeenCalled();
    expect(props.onAppendRecording).not.toHaveBeenCalled();
  });

  it('opens with Enter, moves with the arrow keys, picks with Enter and closes with Escape', () => {
    const props = menuProps({ onRevealInExplorer: vi.fn() });
    render(<ProjectMenu {...props} />);
    const trigger = byId('file-menu-btn')!;
    trigger.focus();
    fireEvent.keyDown(trigger, { key: 'Enter' });
    const menu = screen.getByRole('menu');
    expect(document.activeElement?.textContent).toContain('New Recording Project');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toContain('Recent Projects Library');
    fireEvent.keyDown(menu, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toContain('Open Project File...');
    fireEvent.keyDown(menu, { key: 'End' });
    expect(document.activeElement?.textContent).toContain('Privacy & Security');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toContain('New Recording Project');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(trigger);

    fireEvent.keyDown(trigger, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toContain('Privacy & Security');
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowUp' });
    fireEvent.click(document.activeElement!);
    expect(props.onRevealInExplorer).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('hides reveal without scenes and closes on a press outside', () => {
    render(<ProjectMenu {...menuProps()} />);
    fireEvent.click(byId('file-menu-btn')!);
    expect(screen.queryByText('Show Session in File Manager')).toBeNull();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['saved', 'Saved'],
    ['saving', 'Saving...'],
    ['unsaved', 'Unsaved'],
  ])('save status %s reads %s', (status, text) => {
    render(<ProjectMenu {...menuProps({ saveStatus: status })} />);
    expect(screen.getByTestId('save-status').textContent).toBe(text);
  });

  it.each([
    ['  New name  ', 'Enter', ['New name']],
    ['   ', 'Enter', []],
    ['Tutorial', 'Enter', []],
    ['Other', 'Escape', []],
  ])('rename to %j with %s commits %j', (typed, key, renames) => {
    const props = menuProps();
    render(<ProjectMenu {...props} />);
    fireEvent.click(screen.getByTitle('Click to rename project'));
    const field = screen.getByLabelText('Project name') as HTMLInputElement;
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key });
    fireEvent.blur(field);
    expect((props.onRenameProject as ReturnType<typeof vi.fn>).mock.calls.map((c) => c[0])).toEqual(renames);
    expect(screen.getByTitle('Click to rename project').textContent).toBe('Tutorial');
  });

  it('shows "Untitled Project" for an empty name', () => {
    render(<ProjectMenu {...menuProps({ projectName: '' })} />);
    expect(screen.getByTitle('Click to rename project').textContent).toBe('Untitled Project');
  });
});

describe('useEditorShortcuts', () => {
  function Keys({ handlers }: { handlers: ShortcutHandlers }) {
    useEditorShortcuts(handlers);
    return null;
  }

  it('runs the action and suppresses the browser default; other keys pass', () => {
    const handlers = { save: vi.fn(), saveAs: vi.fn(), open: vi.fn(), newProject: vi.fn(), toggleLibrary: vi.fn() };
    render(<Keys handlers={handlers} />);
    const press = (init: KeyboardEventInit) => {
      const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
      act(() => {
        window.dispatchEvent(event);
      });
      return event.defaultPrevented;
    };
    expect(press({ key: 'S', ctrlKey: true, shiftKey: true })).toBe(true);
    expect(press({ key: 'p', metaKey: true })).toBe(true);
    expect(press({ key: 'a', ctrlKey: true })).toBe(false);
    expect(handlers.saveAs).toHaveBeenCalledTimes(1);
    expect(handlers.toggleLibrary).toHaveBeenCalledTimes(1);
    expect(handlers.save).not.toHaveBeenCalled();
  });
});

describe('revealSessionFolder', () => {
  it('asks for the session folder and reports a failure', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    ipc.answers.set('reveal_project_in_explorer', () => Promise.reject('Target path does not exist'));
    await revealSessionFolder('/home/u/Videos/Tavlet/Rec 1');
    expect(ipc.calls).toEqual([{ cmd: 'reveal_project_in_explorer', args: { path: '/home/u/Videos/Tavlet/Rec 1' } }]);
    expect(error).toHaveBeenCalledWith('Reveal in explorer error:', 'Target path does not exist');
    expect(toasts.error).toHaveBeenCalledWith('Could not open file explorer');
  });
});

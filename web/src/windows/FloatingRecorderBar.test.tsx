// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc, listenerCount, type FakeIpc } from '../api/fakeIpc.test-support';
import { WindowRouter } from './WindowRouter';
import { applyTransparentWindow, detectWindowKind } from './windowKind';

let ipc: FakeIpc;
let status: Record<string, unknown> | (() => Promise<unknown>);

const EVENTS = ['recording-started', 'recording-paused', 'recording-resumed', 'recording-stopped'];

beforeEach(() => {
  vi.useFakeTimers();
  ipc = installFakeIpc();
  (ipc as { label: string }).label = 'overlay';
  status = { is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2' };
  ipc.answers.set('get_app_status', () => (typeof status === 'function' ? status() : Promise.resolve(status)));
  ipc.answers.set('plugin:window|current_monitor', () =>
    Promise.resolve({ name: 'DP-1', size: { width: 2560, height: 1440 }, position: { x: 0, y: 0 }, scaleFactor: 1.25 }),
  );
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.documentElement.className = '';
  document.body.className = '';
});

/** Lets pending answers and timers run for `ms` of page time. */
async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function mountBar() {
  const kind = detectWindowKind('main', '?window=overlay', '');
  applyTransparentWindow(document);
  return render(<WindowRouter kind={kind} />);
}

async function deliver(event: string) {
  await act(async () => {
    ipc.deliver(event, null);
    await vi.advanceTimersByTimeAsync(0);
  });
}

const commands = () => ipc.calls.map((c) => c.cmd);
const windowRequests = () =>
  ipc.calls.filter((c) => c.cmd.startsWith('plugin:window|') || c.cmd === 'set_window_capture_visibility');

describe('recorder bar', () => {
  it('renders from the overlay address: transparent page, running timer after the first check', async () => {
    status = { is_recording: true, is_paused: false, duration_secs: 5, version: '1.2.2' };
    mountBar();
    await advance();
    expect(document.documentElement.classList.contains('transparent-window')).toBe(true);
    expect(document.body.classList.contains('transparent-window')).toBe(true);
    expect(screen.getByRole('timer').textContent).toBe('00:05');
    expect(screen.queryByText('PAUSED')).toBeNull();
  });

  it('shows the polled duration: 65 s reads 01:05', async () => {
    mountBar();
    await advance();
    expect(screen.queryByRole('timer')).toBeNull();
    status = { is_recording: true, is_paused: false, duration_secs: 65, version: '1.2.2' };
    await advance(400);
    expect(screen.getByRole('timer').textContent).toBe('01:05');
  });

  it('enters recording with click-through, placement bottom-centre, show and on-top', async () => {
    mountBar();
    await advance();
    ipc.calls.length = 0;
    await deliver('recording-started');
    expect(windowRequests()).toEqual([
      { cmd: 'plugin:window|set_ignore_cursor_events', args: { label: 'overlay', value: true } },
      { cmd: 'plugin:window|current_monitor', args: { label: 'overlay' } },
      { cmd: 'plugin:window|set_size', args: { label: 'overlay', value: { Logical: { width: 320, height: 44 } } } },
      { cmd: 'plugin:window|set_position', args: { label: 'overlay', value: { Logical: { x: 864, y: 1048 } } } },
      { cmd: 'set_window_capture_visibility', args: { visible: false } },
      { cmd: 'plugin:window|show', args: { label: 'overlay' } },
      { cmd: 'plugin:window|set_always_on_top', args: { label: 'overlay', value: true } },
    ]);
  });

  it('asks for the primary monitor when the window reports none', async () => {
    ipc.answers.set('plugin:window|current_monitor', () => Promise.resolve(null));
    ipc.answers.set('plugin:window|primary_monitor', () =>
      Promise.resolve({ name: 'HDMI', size: { width: 1920, height: 1080 }, position: { x: 0, y: -1080 }, scaleFactor: 1 }),
    );
    mountBar();
    await advance();
    await deliver('recording-paused');
    expect(ipc.calls).toContainEqual({
      cmd: 'plugin:window|set_position',
      args: { label: 'overlay', value: { Logical: { x: 800, y: 10 } } },
    });
  });

  it('"recording-paused" shows the paused bar; Stop calls stop_recording and starts no drag', async () => {
    mountBar();
    await advance();
    await deliver('recording-paused');
    const bar = screen.getByTestId('recorder-paused');
    expect(bar.title).toBe('Tavlet • Drag to reposition');
    expect(screen.getByText('PAUSED')).toBeTruthy();
    expect(screen.getByText('F9').tagName).toBe('KBD');
    expect(bar.textContent).toContain('Press');
    expect(bar.textContent).toContain('to Resume');
    expect(ipc.calls).toContainEqual({ cmd: 'plugin:window|set_ignore_cursor_events', args: { label: 'overlay', value: false } });

    const stop = screen.getByRole('button', { name: 'Stop' });
    expect(stop.title).toBe('Stop & Save Recording (F10)');
    fireEvent.mouseDown(stop, { button: 0 });
    fireEvent.click(stop);
    await advance();
    expect(commands()).toContain('stop_recording');
    expect(commands()).not.toContain('plugin:window|start_dragging');
    // The bar waits for the events and polls to change its mode.
    expect(screen.getByText('PAUSED')).toBeTruthy();

    fireEvent.mouseDown(bar, { button: 2 });
    expect(commands()).not.toContain('plugin:window|start_dragging');
    fireEvent.mouseDown(bar, { button: 0 });
    expect(commands()).toContain('plugin:window|start_dragging');
  });

  it('carries Pause, Resume and Stop itself where the desktop withholds the stop keys', async () => {
    status = { is_recording: true, is_paused: false, duration_secs: 2, version: '1.2.2', global_keys: false };
    mountBar();
    await advance();
    expect(screen.getByRole('timer').textContent).toBe('00:02');
    // The running bar takes the pointer so that its buttons can be pressed.
    expect(ipc.calls).toContainEqual({ cmd: 'plugin:window|set_ignore_cursor_events', args: { label: 'overlay', value: false } });
    expect(ipc.calls).not.toContainEqual({ cmd: 'plugin:window|set_ignore_cursor_events', args: { label: 'overlay', value: true } });
    fireEvent.click(screen.getByRole('button', { name: 'Pause' }));
    await advance();
    expect(commands()).toContain('pause_recording');

    await deliver('recording-paused');
    expect(screen.queryByText('F9')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Resume' }));
    await advance();
    expect(commands()).toContain('resume_recording');
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    await advance();
    expect(commands()).toContain('stop_recording');
  });

  it('writes a failed stop to the console', async () => {
    ipc.answers.set('stop_recording', () => Promise.reject('not recording'));
    mountBar();
    await advance();
    await deliver('recording-paused');
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    await advance();
    expect(console.error).toHaveBeenCalledWith('Failed to stop recording:', 'not recording');
  });

  it('ticks once a second between polls, continues after a resume and restarts on a new start', async () => {
    status = { is_recording: true, is_paused: false, version: '1.2.2' }; // no duration: the ticker alone counts
    mountBar();
    await advance();
    await deliver('recording-started');
    await advance(3000);
    expect(screen.getByRole('timer').textContent).toBe('00:03');
    status = { is_recording: true, is_paused: true, version: '1.2.2' };
    await deliver('recording-paused');
    await advance(5000);
    status = { is_recording: true, is_paused: false, version: '1.2.2' };
    await deliver('recording-resumed');
    await advance(2000);
    expect(screen.getByRole('timer').textContent).toBe('00:05');
    await deliver('recording-started');
    expect(screen.getByRole('timer').textContent).toBe('00:00');
  });

  it.each([
    ['recording-started', 'timer', { is_recording: true, is_paused: false }],
    ['recording-paused', 'PAUSED', { is_recording: true, is_paused: true }],
    ['recording-resumed', 'timer', { is_recording: true, is_paused: false }],
    ['recording-stopped', 'nothing', { is_recording: false, is_paused: false }],
  ])('"%s" handled twice leaves the same state as once', async (event, shown, after) => {
    const run = async (times: number) => {
      status = { is_recording: true, is_paused: false, version: '1.2.2' };
      const view = mountBar();
      await advance();
      await deliver('recording-started');
      await advance(2000);
      status = { ...after, version: '1.2.2' };
      // Both copies arrive before either handler has finished its requests.
      await act(async () => {
        for (let i = 0; i < times; i += 1) ipc.deliver(event, null);
        await vi.advanceTimersByTimeAsync(0);
      });
      await advance(3000);
      const text = view.container.textContent;
      const requests = windowRequests().slice(-3);
      view.unmount();
      ipc.calls.length = 0;
      return { text, requests };
    };
    const once = await run(1);
    const twice = await run(2);
    expect(twice).toEqual(once);
    if (shown === 'timer') expect(once.text).toMatch(/^\d\d:\d\d$/);
    if (shown === 'PAUSED') expect(once.text).toContain('PAUSED');
    if (shown === 'nothing') expect(once.text).toBe('');
  });

  it('hides on "recording-stopped" and on a poll that reports no recording', async () => {
    status = { is_recording: true, is_paused: false, duration_secs: 1, version: '1.2.2' };
    mountBar();
    await advance();
    await deliver('recording-stopped');
    expect(screen.queryByRole('timer')).toBeNull();
    expect(commands()[commands().length - 1]).toBe('plugin:window|hide');
    await deliver('recording-started');
    status = { is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2' };
    await advance(400);
    expect(screen.queryByRole('timer')).toBeNull();
  });

  it('under refused window requests: keeps working, hides after a failed first show, polls carry the time', async () => {
    for (const name of ['show', 'hide', 'set_size', 'set_position', 'set_always_on_top', 'set_ignore_cursor_events']) {
      ipc.answers.set(`plugin:window|${name}`, () => Promise.reject(`Command plugin:window|${name} not allowed by ACL`));
    }
    status = { is_recording: true, is_paused: false, duration_secs: 10, version: '1.2.2' };
    mountBar();
    await advance();
    expect(commands()).toContain('plugin:window|hide');
    expect(console.error).toHaveBeenCalledWith(
      '[FloatingRecorderBar] Positioning error:',
      'Command plugin:window|set_size not allowed by ACL',
    );
    // The capture exclusion comes after the refused size request, so it is not reached.
    expect(commands()).not.toContain('set_window_capture_visibility');
    expect(screen.getByRole('timer').textContent).toBe('00:10');
    await advance(1000); // no ticker: the shown time moves with the polls only
    expect(screen.getByRole('timer').textContent).toBe('00:10');
    status = { is_recording: true, is_paused: false, duration_secs: 12, version: '1.2.2' };
    await advance(400);
    expect(screen.getByRole('timer').textContent).toBe('00:12');
  });

  it('unmounting stops the poll, the ticker and every listener', async () => {
    status = { is_recording: true, is_paused: false, duration_secs: 3, version: '1.2.2' };
    const view = mountBar();
    await advance();
    expect(EVENTS.map((e) => listenerCount(ipc, e))).toEqual([1, 1, 1, 1]);
    view.unmount();
    await advance();
    expect(EVENTS.map((e) => listenerCount(ipc, e))).toEqual([0, 0, 0, 0]);
    const before = ipc.calls.length;
    await advance(5000);
    expect(ipc.calls.length).toBe(before);
    expect(vi.getTimerCount()).toBe(0);
  });
});

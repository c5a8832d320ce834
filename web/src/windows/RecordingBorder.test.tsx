// @vitest-environment happy-dom
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc, type FakeIpc } from '../api/fakeIpc.test-support';
import { WindowRouter } from './WindowRouter';

let ipc: FakeIpc;

beforeEach(() => {
  ipc = installFakeIpc();
  (ipc as { label: string }).label = 'recording_border';
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('recording frame', () => {
  it('turns click-through, leaves the capture and draws only a rose outline', async () => {
    render(<WindowRouter kind="recording_border" />);
    await waitFor(() => expect(ipc.calls).toHaveLength(2));
    expect(ipc.calls).toEqual([
      { cmd: 'plugin:window|set_ignore_cursor_events', args: { label: 'recording_border', value: true } },
      { cmd: 'set_window_capture_visibility', args: { visible: false } },
    ]);
    const frame = screen.getByTestId('recording-frame');
    expect(frame.className).toContain('pointer-events-none');
    expect(frame.style.border).toBe('1.5px solid rgba(244, 63, 94, 0.7)');
    expect(document.body.style.getPropertyPriority('background')).toBe('important');
  });

  it('writes refusals to the console and still leaves the capture', async () => {
    const refusal = 'Command plugin:window|set_ignore_cursor_events not allowed by ACL';
    ipc.answers.set('plugin:window|set_ignore_cursor_events', () => Promise.reject(refusal));
    render(<WindowRouter kind="recording_border" />);
    await waitFor(() => expect(console.error).toHaveBeenCalledWith('[RecordingBorder]', 'Cursor events error:', refusal));
    expect(ipc.calls.map((c) => c.cmd)).toContain('set_window_capture_visibility');
  });
});

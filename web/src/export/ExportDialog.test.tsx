// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc, type FakeIpc } from '../api/fakeIpc.test-support';
import { dispatchWindowEvent } from '../api/windowEvents';
import type { Scene } from '../project/model/types';
import { ExportDialog } from './ExportDialog';
import type { ExportDialogProps } from './useExportDialog';
import { nativeExportActive } from './exportActivity';
import { OFFLINE_EXPORT_CONFIG_KEYS } from './exportConfig';
import { useOfflineExportHandler } from './useOfflineExportHandler';

const toast = vi.hoisted(() =>
  Object.assign(vi.fn(), { info: vi.fn(), success: vi.fn(), error: vi.fn(), loading: vi.fn(), dismiss: vi.fn() }),
);
vi.mock('sonner', () => ({ toast }));

const SESSION = '/home/me/Videos/Tavlet/demo_20250301_093005';
const OUTPUT = '/home/me/Videos/Tavlet export/final cut.mp4';

function scene(sessionDir: string): Scene {
  return { id: 's1', sessionDir, type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: 10000, events: [] };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

interface HarnessProps extends Partial<ExportDialogProps> {
  scenes?: Scene[];
  onExportRunningChange?: (running: boolean) => void;
}

function Harness({ scenes = [scene(SESSION)], onExportRunningChange, ...dialog }: HarnessProps) {
  useOfflineExportHandler({ scenes, keyframes: [], cuts: [], trackingEvents: [], config: {}, onExportRunningChange });
  const props: ExportDialogProps = {
    isOpen: true,
    onClose: () => {},
    inTimeMs: 0,
    outTimeMs: 10000.4,
    resolution: '1080p',
    fps: 60,
    sessionDir: scenes.at(-1)?.sessionDir ?? '',
    enhanceAudio: true,
    noiseReduction: 50,
    volumeBoost: 50,
    webcamShape: 'squircle',
    webcamBorderEnabled: true,
    webcamBorderColor: '#ffffff',
    webcamBorderWidth: 4,
    ...dialog,
  };
  return <ExportDialog {...props} />;
}

let ipc: FakeIpc;
let run: ReturnType<typeof deferred<string>>;
let windowEvents: { name: string; detail: Record<string, unknown> }[];
const recordEvent = (event: Event) =>
  windowEvents.push({ name: event.type, detail: (event as CustomEvent).detail as Record<string, unknown> });

function calls(cmd: string) {
  return ipc.calls.filter((call) => call.cmd === cmd);
}

const exportButton = () => screen.getByRole('button', { name: 'Export' }) as HTMLButtonElement;

async function startExport() {
  fireEvent.click(exportButton());
  await waitFor(() => expect(calls('start_offline_export')).toHaveLength(1));
}

function progress(frame: number, total = 5) {
  return { progressPercent: Math.round((frame / total) * 99), currentFrame: frame, totalFrames: total, renderFps: 30.5, etaSecs: total - frame };
}

beforeEach(() => {
  localStorage.clear();
  ipc = installFakeIpc();
  run = deferred<string>();
  ipc.answers.set('plugin:dialog|save', () => Promise.resolve(OUTPUT));
  ipc.answers.set('start_offline_export', () => run.promise);
  windowEvents = [];
  window.addEventListener('offline-export-progress', recordEvent);
  window.addEventListener('offline-export-finished', recordEvent);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(async () => {
  cleanup();
  // A run left pending would keep the page's export activity for the next test.
  run.resolve('');
  await waitFor(() => expect(nativeExportActive()).toBe(false));
  window.removeEventListener('offline-export-progress', recordEvent);
  window.removeEventListener('offline-export-finished', recordEvent);
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe('ExportDialog with the export handler', () => {
  it('relays five progress events, then one finished event, and shows the written file', async () => {
    const running = vi.fn();
    render(<Harness onExportRunningChange={running} />);
    await startExport();

    const config = calls('start_offline_export')[0].args?.config as Record<string, unknown>;
    expect(Object.keys(config)).toEqual([...OFFLINE_EXPORT_CONFIG_KEYS]);
    expect(config).toMatchObject({ session_dir: SESSION, output_path: OUTPUT, out_time_ms: 10000, fps: 60 });
    expect(screen.getByText('Exporting Video')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    expect(running.mock.calls).toEqual([[true]]);

    act(() => {
      for (let frame = 1; frame <= 5; frame += 1) ipc.deliver('offline-export-progress', progress(frame));
    });
    expect(screen.getByTestId('export-status').textContent).toBe('Rendering frame 5 of 5');
    expect(screen.getByTestId('export-percent').textContent).toBe('99%');
    expect(screen.getByTestId('export-speed').textContent).toBe('30.5 fps');

    await act(async () => run.resolve(OUTPUT));
    await waitFor(() => expect(screen.getByText('Export Complete')).toBeTruthy());

    const requestId = windowEvents[0].detail.requestId;
    expect(typeof requestId).toBe('string');
    expect(windowEvents.map((e) => e.name)).toEqual([...Array(5).fill('offline-export-progress'), 'offline-export-finished']);
    expect(windowEvents.every((e) => e.detail.requestId === requestId)).toBe(true);
    expect(windowEvents[5].detail.outputPath).toBe(OUTPUT);
    expect(screen.getByTestId('export-percent').textContent).toBe('100%');
    expect(screen.getByTestId('export-finished-path').textContent).toBe(`📂 ${OUTPUT}`);
    expect(running.mock.calls).toEqual([[true], [false]]);
    expect(toast.success).toHaveBeenCalledWith('Video exported successfully!');

    // The file manager gets the path exactly as written.
    fireEvent.click(screen.getByRole('button', { name: 'Open Video' }));
    await waitFor(() => expect(calls('plugin:opener|reveal_item_in_dir')).toHaveLength(1));
    expect(calls('plugin:opener|reveal_item_in_dir')[0].args).toEqual({ path: OUTPUT });
    // Whether or not a file manager answers, the page names the folder.
    await waitFor(() => expect(toast.info).toHaveBeenCalledWith('The video is in /home/me/Videos/Tavlet export'));
  });

  it('opens one save dialog and starts one export for a double click, and the next dialog in that folder', async () => {
    const chosen = deferred<string | null>();
    ipc.answers.set('plugin:dialog|save', () => chosen.promise);
    render(<Harness />);
    fireEvent.click(exportButton());
    fireEvent.click(exportButton());
    await waitFor(() => expect(exportButton().disabled).toBe(true));
    fireEvent.click(exportButton());
    await act(async () => chosen.resolve(OUTPUT));
    await waitFor(() => expect(calls('start_offline_export')).toHaveLength(1));
    expect(calls('plugin:dialog|save')).toHaveLength(1);
    expect(calls('plugin:dialog|save')[0].args).toMatchObject({ options: { defaultPath: 'Tavlet_1080p_60fps.mp4' } });

    await act(async () => run.resolve(OUTPUT));
    await waitFor(() => expect(screen.getByText('Export Complete')).toBeTruthy());
    expect(toast.error).not.toHaveBeenCalled();

    // Opened again, the dialog offers the folder the last export went to.
    cleanup();
    ipc.answers.set('plugin:dialog|save', () => Promise.resolve(null));
    render(<Harness />);
    fireEvent.click(exportButton());
    await waitFor(() => expect(calls('plugin:dialog|save')).toHaveLength(2));
    expect(calls('plugin:dialog|save')[1].args).toMatchObject({
      options: { defaultPath: '/home/me/Videos/Tavlet export/Tavlet_1080p_60fps.mp4' },
    });
  });

  it('after a cancel keeps Export unavailable until the cancelled run has ended', async () => {
    render(<Harness />);
    await startExport();

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.getByText('Export Video')).toBeTruthy());
    expect(calls('cancel_offline_export')).toHaveLength(1);
    expect(toast.info).toHaveBeenCalledWith('Render cancelled');
    expect(exportButton().disabled).toBe(true);
    expect(screen.getByTestId('export-waiting')).toBeTruthy();

    await act(async () => run.reject('Export was cancelled'));
    await waitFor(() => expect(exportButton().disabled).toBe(false));
    expect(toast.info).toHaveBeenCalledWith('Export cancelled');
    expect(toast.error).not.toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(windowEvents.filter((e) => e.name === 'offline-export-finished')).toHaveLength(1);
  });

  it('ignores progress and end events of another request', async () => {
    render(<Harness />);
    await startExport();
    act(() => {
      dispatchWindowEvent('offline-export-progress', { ...progress(3), requestId: 'someone-else' });
      dispatchWindowEvent('offline-export-finished', { outputPath: '/tmp/other.mp4', requestId: 'someone-else' });
    });
    expect(screen.getByText('Exporting Video')).toBeTruthy();
    expect(screen.getByTestId('export-status').textContent).toBe('Initializing offline renderer...');
    expect(screen.getByTestId('export-percent').textContent).toBe('0%');
  });

  it('shows a native refusal as it stands and returns to the settings', async () => {
    render(<Harness />);
    await startExport();
    await act(async () => run.reject('An export is already running'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Export failed: An export is already running'));
    expect(toast.error).toHaveBeenCalledWith('Export failed: An export is already running');
    expect(exportButton().disabled).toBe(false);
    expect(screen.getByLabelText('Resolution')).toBeTruthy();
  });

  it('an empty session ends with the handler error and calls no command', async () => {
    const running = vi.fn();
    render(<Harness scenes={[]} onExportRunningChange={running} />);
    fireEvent.click(exportButton());
    const text = 'Export failed: Error: No recording session is loaded, nothing to export.';
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(text));
    expect(calls('start_offline_export')).toHaveLength(0);
    expect(running).not.toHaveBeenCalled();
    expect(windowEvents).toEqual([
      { name: 'offline-export-finished', detail: expect.objectContaining({ error: 'Error: No recording session is loaded, nothing to export.' }) },
    ]);
  });

  it.each([
    ['16:9', 'Tavlet_1080p_60fps.mp4', '16:9 · 1920 × 1080'],
    ['9:16', 'Tavlet_1080p_60fps.mp4', '9:16 · 1080 × 1920'],
    ['1:1', 'Tavlet_1080p_60fps.mp4', '1:1 · 1080 × 1080'],
    ['weird', 'Tavlet_1080p_60fps.mp4', '16:9 · 1920 × 1080'],
  ])('a project in %s proposes %j and shows %j', async (aspectRatio, file, shape) => {
    ipc.answers.set('plugin:dialog|save', () => Promise.resolve(null));
    render(<Harness aspectRatio={aspectRatio} />);
    expect(screen.getByTestId('export-shape').textContent).toBe(shape);
    fireEvent.click(exportButton());
    await waitFor(() => expect(toast.dismiss).toHaveBeenCalledWith('save-dialog'));
    expect((calls('plugin:dialog|save')[0].args as { options: { defaultPath: string } }).options.defaultPath).toBe(file);
  });

  it('Escape is Cancel while no export runs, and does nothing while one does', async () => {
    const onClose = vi.fn();
    render(<Harness onClose={onClose} />);
    fireEvent.keyDown(document.activeElement ?? window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    await startExport();
    await waitFor(() => expect(screen.getByText('Exporting Video')).toBeTruthy());
    fireEvent.keyDown(document.activeElement ?? window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('asks for the file with the chosen size and rate, and stops when no file is chosen', async () => {
    ipc.answers.set('plugin:dialog|save', () => Promise.resolve(null));
    render(<Harness />);
    fireEvent.change(screen.getByLabelText('Frame Rate'), { target: { value: '30' } });
    fireEvent.change(screen.getByLabelText('Resolution'), { target: { value: '4K' } });
    fireEvent.click(exportButton());
    await waitFor(() => expect(toast.dismiss).toHaveBeenCalledWith('save-dialog'));
    expect(calls('plugin:dialog|save')[0].args).toEqual({
      options: { title: 'Save Exported Video', defaultPath: 'Tavlet_4K_30fps.mp4', filters: [{ name: 'MP4 Video', extensions: ['mp4'] }] },
    });
    expect(toast.loading).toHaveBeenCalledWith('Preparing save dialog...', { id: 'save-dialog' });
    expect(windowEvents).toEqual([]);
    expect(calls('start_offline_export')).toHaveLength(0);
    expect(screen.getByText('Export Video')).toBeTruthy();
  });

  it('falls back from reveal to open and reports the refusal', async () => {
    ipc.answers.set('plugin:opener|reveal_item_in_dir', () => Promise.reject('path does not exist: x'));
    ipc.answers.set('plugin:opener|open_path', () => Promise.reject('Not allowed'));
    render(<Harness />);
    await startExport();
    await act(async () => run.resolve(''));
    fireEvent.click(await screen.findByRole('button', { name: 'Open Video' }));
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith('Could not open file: Not allowed. The video is in /home/me/Videos/Tavlet export'),
    );
    // An empty answer shows the path chosen in the save dialog.
    expect(calls('plugin:opener|open_path')[0].args).toEqual({ path: OUTPUT });
  });
});

describe('export handler', () => {
  it('a second request while one runs neither relays its progress nor ends its suspension', async () => {
    const running = vi.fn();
    const second = deferred<string>();
    let call = 0;
    ipc.answers.set('start_offline_export', () => (++call === 1 ? run.promise : second.promise));
    render(<Harness onExportRunningChange={running} isOpen={false} />);

    act(() => dispatchWindowEvent('start-offline-export', { sessionDir: SESSION, outputPath: '/tmp/a.mp4', requestId: 'first' }));
    await waitFor(() => expect(calls('start_offline_export')).toHaveLength(1));
    act(() => dispatchWindowEvent('start-offline-export', { sessionDir: SESSION, outputPath: '/tmp/b.mp4', requestId: 'second' }));
    await waitFor(() => expect(calls('start_offline_export')).toHaveLength(2));

    await act(async () => second.reject('An export is already running'));
    act(() => ipc.deliver('offline-export-progress', progress(2)));
    expect(running.mock.calls).toEqual([[true]]);

    await act(async () => run.resolve('/tmp/a.mp4'));
    await waitFor(() => expect(running.mock.calls).toEqual([[true], [false]]));
    expect(windowEvents.map((e) => [e.name, e.detail.requestId])).toEqual([
      ['offline-export-finished', 'second'],
      ['offline-export-progress', 'first'],
      ['offline-export-finished', 'first'],
    ]);
  });
});

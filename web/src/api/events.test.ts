import { beforeEach, describe, expect, it, vi } from 'vitest';
import { emitNative, listenNative } from './events';
import { installFakeIpc, listenerCount, type FakeIpc } from './fakeIpc.test-support';
import { dispatchWindowEvent, onWindowEvent } from './windowEvents';

let ipc: FakeIpc;

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('native events', () => {
  beforeEach(() => {
    ipc = installFakeIpc({ holdListens: true });
  });

  it('hands the payload to the handler until stopped', async () => {
    const handler = vi.fn();
    const stop = listenNative('recording-stopped', handler);
    ipc.releaseListens();
    await flush();
    const payload = { duration_secs: 3, session_dir: 'C:/s', video_path: 'C:/s/muxed_screen.mp4' };
    ipc.deliver('recording-stopped', payload);
    stop();
    ipc.deliver('recording-stopped', payload);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith(payload);
    expect(listenerCount(ipc, 'recording-stopped')).toBe(0);
  });

  it('unregisters a listener whose registration completes after the stop', async () => {
    const handler = vi.fn();
    const stop = listenNative('timer-tick', handler);
    stop();
    ipc.releaseListens();
    await flush();
    ipc.deliver('timer-tick', { duration_secs: 1 });
    expect(handler).not.toHaveBeenCalled();
    expect(listenerCount(ipc, 'timer-tick')).toBe(0);
  });

  it('reports a failed registration without retrying', async () => {
    const onError = vi.fn();
    ipc.listen = vi.fn(() => Promise.reject(new Error('refused')));
    const stop = listenNative('recording-started', vi.fn(), onError);
    await flush();
    expect(onError).toHaveBeenCalledTimes(1);
    expect(ipc.listen).toHaveBeenCalledTimes(1);
    expect(() => stop()).not.toThrow();
  });

  it('emits to every window, the emitting page included', async () => {
    ipc.releaseListens();
    const started = vi.fn();
    const stop = listenNative('recording-started', started);
    await flush();
    await emitNative('recording-started');
    expect(started).toHaveBeenCalledWith(null);
    stop();
  });
});

describe('window custom events', () => {
  beforeEach(() => {
    ipc = installFakeIpc();
  });

  it('carries the detail and stops listening on request', () => {
    const handler = vi.fn();
    const stop = onWindowEvent('player-time-update', handler);
    dispatchWindowEvent('player-time-update', { timeMs: 1500 });
    stop();
    dispatchWindowEvent('player-time-update', { timeMs: 1600 });
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith({ timeMs: 1500 });
  });

  it('keeps export results apart from errors', () => {
    const handler = vi.fn();
    const stop = onWindowEvent('offline-export-finished', handler);
    dispatchWindowEvent('offline-export-finished', { error: 'Export was cancelled' });
    dispatchWindowEvent('offline-export-finished', { outputPath: 'C:/out.mp4' });
    stop();
    expect(handler.mock.calls).toEqual([[{ error: 'Export was cancelled' }], [{ outputPath: 'C:/out.mp4' }]]);
  });
});

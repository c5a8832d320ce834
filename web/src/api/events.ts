// Native events: listening that always unregisters, and page-emitted events.
import { emit, listen, type UnlistenFn } from './ipc';
import type { OfflineExportProgress, ProjectCardUpdate, RecordingStopped, SessionFinished, SessionMixing } from './types';

/** Native event names and their payloads. */
export interface NativeEventPayloads {
  'recording-started': null;
  'recording-paused': null;
  'recording-resumed': null;
  'recording-stopping': null;
  'recording-stopped': RecordingStopped;
  'session-finished': SessionFinished;
  'session-mixing': SessionMixing;
  'stop-recording-requested': null;
  'toggle-pause-requested': null;
  'timer-tick': { duration_secs: number };
  'offline-export-progress': OfflineExportProgress;
  'offline-export-finished': { outputPath: string };
  'export-progress': Record<string, unknown>;
  'project-card-updated': ProjectCardUpdate;
  /** A capture device was added or removed. */
  'audio-devices-changed': null;
}

export type NativeEventName = keyof NativeEventPayloads;

/**
 * Listens for a native event and returns a function that stops listening.
 * The stop function works at once, even before the registration has
 * completed: a listener registered after it was called is removed as soon
 * as the registration resolves, so an unmounted page keeps no listener.
 * A registration that fails is reported to `onError` and not retried.
 */
export function listenNative<K extends NativeEventName>(
  event: K,
  handler: (payload: NativeEventPayloads[K]) => void,
  onError?: (error: unknown) => void,
): UnlistenFn {
  let stopped = false;
  let unlisten: UnlistenFn | undefined;
  let registration: Promise<UnlistenFn>;
  try {
    registration = listen<NativeEventPayloads[K]>(event, (e) => {
      if (!stopped) handler(e.payload);
    });
  } catch (error) {
    registration = Promise.reject(error);
  }
  registration.then(
    (fn) => {
      if (stopped) fn();
      else unlisten = fn;
    },
    (error) => onError?.(error),
  );
  return () => {
    if (stopped) return;
    stopped = true;
    if (unlisten) {
      const fn = unlisten;
      unlisten = undefined;
      fn();
    }
  };
}

/** Sends an event to every window, the emitting page included. */
export function emitNative<K extends NativeEventName>(
  event: K,
  ...payload: NativeEventPayloads[K] extends null ? [] : [NativeEventPayloads[K]]
): Promise<void> {
  return emit(event, payload.length > 0 ? payload[0] : null);
}

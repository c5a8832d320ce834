// Whether a native export is under way in this page, from the moment the
// handler takes a request until its command has answered. The native side runs
// one export at a time and shares one cancel flag between runs, so the dialog
// keeps "Export" unavailable while this is set: after a cancel the old run is
// still ending, and a new request in that interval would be refused or would
// receive the old run's end.
import { useSyncExternalStore } from 'react';

let activeRequest: string | null = null;
const subscribers = new Set<() => void>();

function notify(): void {
  for (const fn of subscribers) fn();
}

export function nativeExportActive(): boolean {
  return activeRequest !== null;
}

export function subscribeExportActivity(fn: () => void): () => void {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

/** Takes the run for `requestId`; false when another run is still active. */
export function claimExportRun(requestId: string): boolean {
  if (activeRequest !== null) return false;
  activeRequest = requestId;
  notify();
  return true;
}

export function releaseExportRun(requestId: string): void {
  if (activeRequest !== requestId) return;
  activeRequest = null;
  notify();
}

export function useNativeExportActive(): boolean {
  return useSyncExternalStore(subscribeExportActivity, nativeExportActive);
}

// The microphone must not be opened by itself when the program starts (a
// desktop shows that as "in use"): the toolbar's level meter measures only
// after the user has done something in this run that is about sound (a
// microphone or system-audio switch, a microphone choice, the recording
// setup, a click on the meter). The flag lives as long as the page.
import { useSyncExternalStore } from 'react';

let granted = false;
const listeners = new Set<() => void>();

export function allowMeterFromUserAction(): void {
  if (granted) return;
  granted = true;
  for (const listener of [...listeners]) listener();
}

function isMeterAllowed(): boolean {
  return granted;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useMeterAllowed(): boolean {
  return useSyncExternalStore(subscribe, isMeterAllowed, isMeterAllowed);
}

/** Test support: back to the state of a fresh page. */
export function resetMeterConsentForTests(): void {
  granted = false;
  for (const listener of [...listeners]) listener();
}

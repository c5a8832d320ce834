// The camera light must not come on by itself when the program starts: the
// page opens a camera only after the user has asked for something that needs
// it in this run (the recording setup, the webcam switch, a camera choice, the
// stage's camera button). The flag lives as long as the page.
import { useSyncExternalStore } from 'react';

let granted = false;
const listeners = new Set<() => void>();

/** Called from the handlers of user actions that want the live camera. */
export function allowCameraFromUserAction(): void {
  if (granted) return;
  granted = true;
  for (const listener of [...listeners]) listener();
}

export function isCameraAllowed(): boolean {
  return granted;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useCameraAllowed(): boolean {
  return useSyncExternalStore(subscribe, isCameraAllowed, isCameraAllowed);
}

/** Test support: back to the state of a fresh page. */
export function resetCameraConsentForTests(): void {
  granted = false;
  for (const listener of [...listeners]) listener();
}

// Custom events between components of the editor page. They are dispatched on
// the page's window and never leave the page.
import type { OfflineExportProgress } from './types';

/** The export dialog's request to the preview's export handler. */
export interface ExportRequest {
  fps: number;
  resolution: string;
  inTimeMs: number;
  outTimeMs: number;
  outputPath: string;
  inputAudioPath: string;
  sessionDir: string;
  enhanceAudio: boolean;
  noiseReduction: number;
  volumeBoost: number;
  webcamShape: string;
  webcamBorderEnabled: boolean;
  webcamBorderColor: string;
  webcamBorderWidth: number;
  /** Tags the request; the handler copies it onto the progress and finished events it sends for it. */
  requestId?: string;
}

/** The request tag carried by the export's progress and finished events. */
export interface ExportTag {
  requestId?: string;
}

export type ExportFinished = { outputPath: string; error?: undefined } | { error: string; outputPath?: undefined };

export interface WindowEventDetails {
  'player-time-update': { timeMs: number };
  'studio-scrub-time': { timeMs: number };
  /** Play or pause pressed: the preview starts or stops its players at once, ahead of the editor's state. */
  'studio-play-request': { playing: boolean };
  'start-offline-export': Partial<ExportRequest>;
  'offline-export-progress': OfflineExportProgress & ExportTag;
  'offline-export-finished': ExportFinished & ExportTag;
}

export type WindowEventName = keyof WindowEventDetails;

export function dispatchWindowEvent<K extends WindowEventName>(name: K, detail: WindowEventDetails[K]): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Calls `handler` with each event's detail; returns the function that stops listening. */
export function onWindowEvent<K extends WindowEventName>(
  name: K,
  handler: (detail: WindowEventDetails[K]) => void,
): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<WindowEventDetails[K]>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}

// The preview's clock as the rest of the editor reads it. One clock drives the
// canvas, the media players and the playhead: the preview publishes its time
// here every frame, and other components read or subscribe instead of looking
// at media elements themselves.

type Listener = (timeMs: number) => void;

let timeMs = 0;
let playing = false;
let exportRunning = false;
const timeListeners = new Set<Listener>();
const seekListeners = new Set<Listener>();

export const previewClock = {
  /** The clock on the project axis, in ms. */
  getTimeMs(): number {
    return timeMs;
  },
  /** Whether the preview is playing (as its clock last saw it). */
  isPlaying(): boolean {
    return playing;
  },
  /** Called with the time whenever it changes; returns the function that stops it. */
  subscribe(listener: Listener): () => void {
    timeListeners.add(listener);
    return () => timeListeners.delete(listener);
  },
  /**
   * Called once per seek, with the time asked for, when the preview's video has
   * moved there (or at once when there is nothing to move).
   */
  onSeekSettled(listener: Listener): () => void {
    seekListeners.add(listener);
    return () => seekListeners.delete(listener);
  },
};

const exportModeListeners = new Set<(running: boolean) => void>();

/**
 * While a native export runs the preview draws and reports nothing, and asks
 * for no frames at all: the machine belongs to the export.
 */
export function setExportClockMode(on: boolean): void {
  if (exportRunning === on) return;
  exportRunning = on;
  for (const listener of [...exportModeListeners]) listener(on);
}

/** Called when an export starts or ends. */
export function onExportClockMode(listener: (running: boolean) => void): () => void {
  exportModeListeners.add(listener);
  return () => exportModeListeners.delete(listener);
}

export function isExportClockMode(): boolean {
  return exportRunning;
}

/** The preview's own side: publish the clock. */
export function publishPreviewTime(next: number, isPlaying: boolean): void {
  playing = isPlaying;
  if (next === timeMs) return;
  timeMs = next;
  for (const listener of timeListeners) listener(next);
}

export function publishSeekSettled(at: number): void {
  for (const listener of seekListeners) listener(at);
}

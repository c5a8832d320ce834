// The sessions' levels for the audio row, asked of the native side: the whole
// recording once in OVERVIEW_STEP_MS steps, and 1 ms tiles of the stretches a
// zoomed-in view shows. Kept per session (and per loading of its sound, so a
// session that gained a recording is asked again) for the page's lifetime.
import { backendApi } from '../api/backendApi';
import type { Scene } from '../project/model/types';
import { OVERVIEW_STEP_MS, TILE_MS, TILE_STEP_MS, type SessionLevels } from './waveform';

/** The most values one request may ask for (the native bound). */
const MAX_VALUES = 4_000_000;
const KEPT_SESSIONS = 8;
const KEPT_TILES = 48;

export type FetchLevels = (dirPath: string, count: number, startMs: number, endMs: number) => Promise<number[]>;

interface Entry extends SessionLevels {
  tiles: Map<number, Float32Array>;
  asked: Set<number>;
}

export class WaveformLevels {
  private readonly entries = new Map<string, Entry>();
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly fetch: FetchLevels = (dirPath, count, startMs, endMs) =>
      backendApi.getAudioWaveform(dirPath, count, startMs, endMs),
  ) {}

  /** Called whenever levels arrive; returns the function that stops. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** A session's levels as far as they are there; the overview is asked for on first use. */
  levelsOf(scene: Scene): SessionLevels | null {
    // A scene without a sound file has nothing to show.
    if (!scene.sessionDir || !scene.audioSrc) return null;
    const key = `${scene.sessionDir}\n${scene.audioSrc}`;
    let entry = this.entries.get(key);
    if (!entry) {
      entry = { overview: null, tiles: new Map(), asked: new Set() };
      this.entries.set(key, entry);
      if (this.entries.size > KEPT_SESSIONS) this.entries.delete(this.entries.keys().next().value as string);
      this.askOverview(scene.sessionDir, scene.durationMs, entry);
    }
    return entry;
  }

  /** Asks for a tile of the scene's session, once. */
  requestTile(scene: Scene, tile: number): void {
    const entry = this.levelsOf(scene) as Entry | null;
    if (!entry || tile < 0 || entry.asked.has(tile)) return;
    entry.asked.add(tile);
    const startMs = tile * TILE_MS;
    this.fetch(scene.sessionDir, TILE_MS / TILE_STEP_MS, startMs, startMs + TILE_MS).then(
      (values) => {
        entry.tiles.set(tile, Float32Array.from(Array.isArray(values) ? values : []));
        if (entry.tiles.size > KEPT_TILES) {
          const oldest = entry.tiles.keys().next().value as number;
          entry.tiles.delete(oldest);
          entry.asked.delete(oldest);
        }
        this.changed();
      },
      (error) => console.warn('[Tavlet] Waveform detail unavailable:', error),
    );
  }

  private askOverview(dirPath: string, durationMs: number, entry: Entry): void {
    const count = Math.min(MAX_VALUES, Math.max(1, Math.ceil(durationMs / OVERVIEW_STEP_MS)));
    this.fetch(dirPath, count, 0, count * OVERVIEW_STEP_MS).then(
      (values) => {
        entry.overview = Float32Array.from(Array.isArray(values) ? values : []);
        this.changed();
      },
      (error) => {
        console.warn('[Tavlet] Waveform unavailable:', error);
        entry.overview = new Float32Array(0);
        this.changed();
      },
    );
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** The page's one store of levels. */
export const waveformLevels = new WaveformLevels();

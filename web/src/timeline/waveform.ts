// The audio row's heights, one per visible pixel column. The native side
// measures the session's mix (what the export will hold) by recording time;
// each column shows the loudest stretch of the recording time it stands for,
// so a sound stands under the ruler's time for it at every zoom.
import type { Scene } from '../project/model/types';
import { sceneSpans, type TimeMap } from './timeMapping';

/** The whole recording's levels come in steps of this many ms. */
export const OVERVIEW_STEP_MS = 20;
/** Finer than the overview (a zoomed-in view): tiles of this length in 1 ms steps. */
export const TILE_MS = 10_000;
export const TILE_STEP_MS = 1;

/** Levels 0..1 of one session, as far as they have arrived. */
export interface SessionLevels {
  /** One value per OVERVIEW_STEP_MS from the recording's start; null until it arrives. */
  overview: Float32Array | null;
  /** Tiles by index (tile i covers i x TILE_MS onward), one value per TILE_STEP_MS. */
  tiles: ReadonlyMap<number, Float32Array>;
}

function loudestOf(values: Float32Array, step: number, fromMs: number, toMs: number): number {
  const first = Math.max(0, Math.floor(fromMs / step));
  // A column narrower than a step still shows the step it falls in.
  const last = Math.min(values.length, Math.max(first + 1, Math.ceil(toMs / step)));
  let loudest = 0;
  for (let i = first; i < last; i++) if (values[i] > loudest) loudest = values[i];
  return loudest;
}

/**
 * The height of the stretch [fromMs, toMs) of one session's recording time:
 * from its tiles when the stretch is finer than the overview and they are
 * there, else from the overview. Returns -1 for a tile still missing
 * (`missing` receives its index) and the overview is not there either.
 */
export function levelOf(levels: SessionLevels, fromMs: number, toMs: number, missing?: (tile: number) => void): number {
  if (toMs - fromMs < OVERVIEW_STEP_MS) {
    const tile = Math.floor(fromMs / TILE_MS);
    const values = levels.tiles.get(tile);
    if (values) {
      const start = tile * TILE_MS;
      return loudestOf(values, TILE_STEP_MS, fromMs - start, Math.min(toMs, start + TILE_MS) - start);
    }
    missing?.(tile);
  }
  return levels.overview ? loudestOf(levels.overview, OVERVIEW_STEP_MS, fromMs, toMs) : -1;
}

export interface ColumnRequest {
  map: TimeMap;
  scenes: readonly Scene[];
  /** The drawn content's width in px (never narrower than the view). */
  contentWidth: number;
  /** The content x of the first column, and how many columns are visible. */
  scrollLeft: number;
  columns: number;
  levelsOf(scene: Scene): SessionLevels | null;
  /** A tile of a scene's session that a column needs and that is not there. */
  onMissingTile?(scene: Scene, tile: number): void;
}

/**
 * One height 0..1 per visible column (0 where there is no sound to show:
 * past the end, a session without sound, levels not yet there). Column x
 * covers the edited stretch under it; its recording time starts where the
 * time mapping puts that stretch's start.
 */
export function columnHeights(request: ColumnRequest): Float32Array {
  const { map, contentWidth, scrollLeft, columns } = request;
  const heights = new Float32Array(Math.max(0, Math.floor(columns)));
  const editedPerPx = map.editedDurationMs / Math.max(1, contentWidth);
  const spans = sceneSpans(request.scenes);
  let span = 0;
  // The levels of the current span, looked up once per scene rather than per column.
  let levelsSpan = -1;
  let levels: SessionLevels | null = null;
  for (let x = 0; x < heights.length; x++) {
    const editedStart = (scrollLeft + x) * editedPerPx;
    if (editedStart >= map.editedDurationMs) break;
    const t = map.toSource(editedStart);
    // Columns move forward in recording time: the scene only moves on.
    while (span < spans.length && t >= spans[span].endMs) span++;
    if (span >= spans.length) break;
    const { scene, startMs } = spans[span];
    if (levelsSpan !== span) {
      levelsSpan = span;
      levels = request.levelsOf(scene);
    }
    if (!levels) continue;
    const local = t - startMs;
    const level = levelOf(levels, local, local + editedPerPx, (tile) => request.onMissingTile?.(scene, tile));
    heights[x] = level > 0 ? level : 0;
  }
  return heights;
}

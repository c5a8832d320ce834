// The imported clips of a scene: stretches of its video without tracked
// input, over which nothing of the recorded pointer is drawn. Scenes keep them
// as `importedRanges` in the document; older readers ignore the key.
import type { Scene } from './types';

const isTime = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;

/** A stretch of a scene without tracked input: an imported clip, in the scene's own ms. */
export interface ImportedRange {
  startMs: number;
  endMs: number;
}

/** The imported ranges a scene keeps, read defensively: the scene may come from any document. */
export function importedRangesOf(scene: Pick<Scene, 'importedRanges'> | undefined): ImportedRange[] {
  const stored: unknown = scene?.importedRanges;
  if (!Array.isArray(stored)) return [];
  const ranges: ImportedRange[] = [];
  for (const r of stored as unknown[]) {
    const { startMs, endMs } = (typeof r === 'object' && r !== null ? r : {}) as Record<string, unknown>;
    if (isTime(startMs) && isTime(endMs) && endMs > startMs) ranges.push({ startMs, endMs });
  }
  return ranges;
}

/** The scene's imported ranges with the clip just joined from `startMs` to `endMs`. */
export function withImportedRange(scene: Pick<Scene, 'importedRanges'> | undefined, startMs: number, endMs: number): ImportedRange[] {
  const kept = importedRangesOf(scene);
  return endMs > startMs ? [...kept, { startMs, endMs }] : kept;
}

/** Every scene's imported ranges on the project axis (the scenes played one after the other). */
export function untrackedSpans(scenes: readonly Pick<Scene, 'durationMs' | 'importedRanges'>[]): ImportedRange[] {
  const spans: ImportedRange[] = [];
  let startMs = 0;
  for (const scene of scenes) {
    for (const r of importedRangesOf(scene)) spans.push({ startMs: startMs + r.startMs, endMs: startMs + r.endMs });
    startMs += isTime(scene.durationMs) ? scene.durationMs : 0;
  }
  return spans;
}

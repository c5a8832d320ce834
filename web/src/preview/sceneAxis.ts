// The project time axis: the scenes laid end to end in list order, in ms.

export interface ClockScene {
  id: string;
  durationMs: number;
  /** Imported clips within the scene (scene ms), as the project's scene keeps them. */
  importedRanges?: unknown;
}

export interface SceneAt {
  scene: ClockScene;
  index: number;
  startMs: number;
}

export function totalDurationMs(scenes: readonly ClockScene[]): number {
  return scenes.reduce((sum, s) => sum + (s.durationMs || 0), 0);
}

/** The scene holding t; a t at or past the end belongs to the last scene. */
export function sceneAt(scenes: readonly ClockScene[], t: number): SceneAt | null {
  let start = 0;
  for (let index = 0; index < scenes.length; index++) {
    const d = scenes[index].durationMs || 0;
    if (start <= t && t < start + d) return { scene: scenes[index], index, startMs: start };
    start += d;
  }
  if (scenes.length === 0) return null;
  const last = scenes[scenes.length - 1];
  return { scene: last, index: scenes.length - 1, startMs: start - (last.durationMs || 0) };
}

// Identifiers of projects, scenes, keyframes and cuts.

export function newProjectId(nowMs: number): string {
  return `proj_${nowMs}`;
}

/** A short random base-36 text, as scenes and cuts carry. */
export function randomBase36Id(random: () => number = Math.random): string {
  return random().toString(36).slice(2, 11) || '0';
}

/** A random integer from 0 to 999,999. */
export function randomKeyframeId(random: () => number = Math.random): number {
  return Math.floor(random() * 1_000_000);
}

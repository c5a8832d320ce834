// Ruler steps and the time texts of the timeline.

/** Steps by pixels per second: the first row whose threshold is exceeded wins. */
const RULER_STEPS: readonly (readonly [number, number])[] = [
  [600, 250],
  [300, 500],
  [120, 1000],
  [60, 2000],
  [25, 5000],
  [10, 10000],
];

export function rulerStepMs(pxPerSecond: number): number {
  for (const [above, step] of RULER_STEPS) if (pxPerSecond > above) return step;
  return 30000;
}

/** Edited times of the ticks; the last one may lie at or past the end. */
export function rulerTicks(editedDurationMs: number, stepMs: number): number[] {
  const count = Math.ceil(editedDurationMs / stepMs);
  const ticks: number[] = [];
  for (let k = 0; k <= count; k++) ticks.push(k * stepMs);
  return ticks;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/** MM:SS.t; minutes are not wrapped at the hour. */
export function formatTimecode(ms: number): string {
  const v = Number.isFinite(ms) ? Math.max(0, ms) : 0;
  const minutes = Math.floor(v / 60000);
  const seconds = Math.floor((v % 60000) / 1000);
  const tenths = Math.floor((v % 1000) / 100);
  return `${pad2(minutes)}:${pad2(seconds)}.${tenths}`;
}

/** Tick label: tenths only when the step is finer than a second. */
export function formatRulerLabel(ms: number, stepMs: number): string {
  const s = Math.floor(ms / 1000);
  const m = Math.floor(s / 60);
  const r = s % 60;
  if (stepMs < 1000) {
    const tenths = Math.floor((ms % 1000) / 100);
    return m > 0 ? `${m}:${pad2(r)}.${tenths}` : `${r}.${tenths}`;
  }
  return `${m}:${pad2(r)}`;
}

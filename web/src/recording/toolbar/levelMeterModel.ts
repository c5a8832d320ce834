// The toolbar's "Live dB" meter: twelve bars, one per 5 dB of the measured
// peak above -60 dBFS. Nothing measured lights nothing.

export const BAR_COUNT = 12;
export const FLOOR_DB = -60;
export const STEP_DB = 5;
/** How often the meter asks for the level while it measures. */
export const LEVEL_POLL_MS = 100;

/** Lit bars for a peak (full scale 1): 0 for silence, nothing measured, or a value that is no level. */
export function litBars(peak: number | null | undefined): number {
  if (typeof peak !== 'number' || !Number.isFinite(peak) || peak <= 0) return 0;
  const db = 20 * Math.log10(Math.min(peak, 1));
  return Math.max(0, Math.min(BAR_COUNT, Math.floor((db - FLOOR_DB) / STEP_DB)));
}

/** The louder of the measured sources; null when none is measured. */
export function combinedPeak(levels: { mic?: number | null; system?: number | null } | null | undefined): number | null {
  const measured = [levels?.mic, levels?.system].filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
  return measured.length === 0 ? null : Math.max(...measured);
}

/** Each bar's height in percent: a gentle rise to the loud end. */
export function barHeight(index: number): number {
  return 40 + Math.round((index * 60) / (BAR_COUNT - 1));
}

export type BarColour = 'rose' | 'amber' | 'green';

/** The top two bars (above -10 dBFS) are rose, the two below them amber, the rest green. */
export function barColour(index: number): BarColour {
  if (index >= BAR_COUNT - 2) return 'rose';
  if (index >= BAR_COUNT - 4) return 'amber';
  return 'green';
}

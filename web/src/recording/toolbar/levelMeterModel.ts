// The toolbar's activity indicator: twelve bars that move while audio is on.
// It measures no signal.

export const INITIAL_BAR_HEIGHTS = [15, 30, 45, 60, 40, 25, 10, 50, 75, 90, 60, 30];
export const DISABLED_BAR_HEIGHT = 20;
export const BAR_STEP_MS = 100;

/** A whole percentage from 15 to 99, from a random number in [0, 1). */
export function randomBarHeight(random: number): number {
  return 15 + Math.floor(random * 85);
}

export type BarColour = 'rose' | 'amber' | 'green';

export function barColour(height: number): BarColour {
  if (height > 75) return 'rose';
  if (height > 50) return 'amber';
  return 'green';
}

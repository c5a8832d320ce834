// The setup dialog's microphone level: the mean of the analyser's frequency
// magnitudes (0..255 each) as a percentage of 128, capped at 100.

export const ANALYSER_FFT_SIZE = 256;
export const ANALYSER_SMOOTHING = 0.6;

export function levelFromMagnitudes(magnitudes: ArrayLike<number>): number {
  if (magnitudes.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < magnitudes.length; i++) sum += magnitudes[i];
  const mean = sum / magnitudes.length;
  return Math.min(100, Math.round((mean / 128) * 100));
}

/** The width of the level bar: never narrower than 4 percent. */
export function levelBarWidth(level: number): number {
  return Math.max(4, level);
}

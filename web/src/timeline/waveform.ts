// Bars of the audio row: fifteen per edited second whatever the zoom, each
// showing the peak of the recording time it stands for, with a fixed
// placeholder pattern where no peak exists.
import type { TimeMap } from './timeMapping';

export const BARS_PER_SECOND = 15;

/** A small linear congruential generator, started afresh for every build. */
function placeholderRandom(): () => number {
  let state = 12345;
  return () => {
    state = (state * 9301 + 49297) % 233280;
    return state / 233280;
  };
}

/** Height ratios of the bars, left to right along the edited axis. */
export function buildWaveformBars(audioPeaks: readonly number[], map: TimeMap): number[] {
  const edited = map.editedDurationMs;
  const n = Math.max(10, Math.floor((edited / 1000) * BARS_PER_SECOND));
  const draw = placeholderRandom();
  const bars = new Array<number>(n);
  for (let k = 0; k < n; k++) {
    const t = map.toSource((k / n) * edited);
    const i = Math.floor((t / Math.max(1, map.totalRecordingMs)) * audioPeaks.length);
    const peak = audioPeaks[i];
    if (peak !== undefined) {
      bars[k] = peak;
      continue;
    }
    const s = (Math.sin(0.1 * k) * Math.sin(0.024 * k)) ** 2;
    const r1 = draw();
    const r2 = draw();
    bars[k] = Math.max(0.01, s * (0.5 + 0.5 * r2) + 0.15 * r1);
  }
  return bars;
}

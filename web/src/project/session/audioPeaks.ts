// Waveform peaks from an audio file: the loudest sample of each bucket of the
// first channel, scaled so that the loudest bucket is 1.
import { readAssetBytes } from '../../api/assets';

export const DEFAULT_BUCKET_COUNT = 800;

export function computePeaks(samples: ArrayLike<number>, bucketCount: number = DEFAULT_BUCKET_COUNT): number[] {
  const count = Math.max(0, Math.floor(bucketCount));
  const size = count > 0 ? Math.ceil(samples.length / count) : 0;
  const peaks = new Array<number>(count).fill(0);
  let loudest = 0;
  for (let i = 0; i < count; i++) {
    const end = Math.min(samples.length, (i + 1) * size);
    let peak = 0;
    for (let j = i * size; j < end; j++) {
      const v = Math.abs(samples[j]);
      if (v > peak) peak = v;
    }
    peaks[i] = peak;
    if (peak > loudest) loudest = peak;
  }
  if (loudest > 0) for (let i = 0; i < count; i++) peaks[i] /= loudest;
  return peaks;
}

/**
 * Peaks of the audio at `url` (an asset address), decoded by the page's own
 * audio decoder. Never fails: any problem is logged and gives an empty list,
 * after which the caller may use the native waveform instead.
 */
export async function extractAudioPeaks(url: string, bucketCount: number = DEFAULT_BUCKET_COUNT): Promise<number[]> {
  try {
    const bytes = await readAssetBytes(url);
    const context = new AudioContext();
    try {
      const audio = await context.decodeAudioData(bytes);
      return computePeaks(audio.getChannelData(0), bucketCount);
    } finally {
      // Pages may hold only a few audio contexts; this one was only for decoding.
      void context.close().catch(() => undefined);
    }
  } catch (error) {
    console.error('[Tavlet] Failed to extract real audio peaks:', error);
    return [];
  }
}

// The level the toolbar meter shows: the real peak of the chosen microphone
// and of the system audio, asked of the native side every 100 ms while the
// meter measures and the window is seen. Otherwise no timer runs and nothing
// is asked (the native streams close by themselves soon after).
import { useEffect, useState, useSyncExternalStore } from 'react';

import { backendApi } from '../../api/backendApi';
import type { AudioLevels } from '../../api/types';
import { LEVEL_POLL_MS, combinedPeak, litBars } from './levelMeterModel';

export type LevelReader = (micDeviceId: string | null, systemAudio: boolean) => Promise<AudioLevels>;

function subscribeVisibility(listener: () => void): () => void {
  document.addEventListener('visibilitychange', listener);
  return () => document.removeEventListener('visibilitychange', listener);
}
const pageVisible = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';

/**
 * Lit bars (0..12) while measuring; null when nothing is measured (not asked,
 * no device, or no answer yet).
 */
export function useAudioLevel(
  active: boolean,
  micDeviceId: string | null,
  systemAudio: boolean,
  read: LevelReader = backendApi.getAudioLevels,
): number | null {
  const visible = useSyncExternalStore(subscribeVisibility, pageVisible, pageVisible);
  const measuring = active && visible && (micDeviceId !== null || systemAudio);
  const [bars, setBars] = useState<number | null>(null);

  useEffect(() => {
    setBars(null);
    if (!measuring) return undefined;
    let stopped = false;
    let pending = false;
    const ask = async () => {
      if (pending) return;
      pending = true;
      try {
        const levels = await read(micDeviceId, systemAudio);
        if (stopped) return;
        const peak = combinedPeak(levels);
        // Equal values leave the state as it is: a silent meter does not redraw.
        setBars(peak === null ? null : litBars(peak));
      } catch (error) {
        if (!stopped) setBars(null);
        console.warn('[Tavlet] Audio level request failed:', error);
      } finally {
        pending = false;
      }
    };
    void ask();
    const timer = setInterval(() => void ask(), LEVEL_POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [measuring, micDeviceId, systemAudio, read]);

  return measuring ? bars : null;
}

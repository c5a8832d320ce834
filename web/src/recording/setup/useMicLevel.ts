// Live microphone level for the setup dialog. The native microphone id
// ("audio_in_0") is never a browser device id, so the browser device is found
// by the microphone's name, as the camera is.
import { useEffect, useState } from 'react';

import { resolveMicDeviceId } from '../camera/webcamStreams';
import { ANALYSER_FFT_SIZE, ANALYSER_SMOOTHING, levelFromMagnitudes } from './micLevel';

async function openMicrophone(wantedName: string): Promise<MediaStream> {
  const media = navigator.mediaDevices;
  const deviceId = await resolveMicDeviceId(wantedName);
  if (deviceId) {
    try {
      return await media.getUserMedia({ audio: { deviceId: { exact: deviceId } }, video: false });
    } catch {
      // Fall through to any microphone.
    }
  }
  return media.getUserMedia({ audio: true, video: false });
}

/** The level 0..100 of the named microphone while `active`; 0 otherwise or on failure. */
export function useMicLevel(active: boolean, wantedName: string): number {
  const [level, setLevel] = useState(0);

  useEffect(() => {
    setLevel(0);
    if (!active) return undefined;
    let cancelled = false;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    let frame = 0;

    const stop = () => {
      cancelled = true;
      cancelAnimationFrame(frame);
      stream?.getTracks().forEach((track) => track.stop());
      if (context && context.state !== 'closed') {
        context.close().catch((error) => console.warn('[PreFlight] Audio context close failed:', error));
      }
    };

    (async () => {
      try {
        const opened = await openMicrophone(wantedName);
        if (cancelled) {
          opened.getTracks().forEach((track) => track.stop());
          return;
        }
        stream = opened;
        context = new AudioContext();
        const analyser = context.createAnalyser();
        analyser.fftSize = ANALYSER_FFT_SIZE;
        analyser.smoothingTimeConstant = ANALYSER_SMOOTHING;
        context.createMediaStreamSource(opened).connect(analyser);
        const bins = new Uint8Array(analyser.frequencyBinCount);
        const draw = () => {
          if (cancelled) return;
          analyser.getByteFrequencyData(bins);
          setLevel(levelFromMagnitudes(bins));
          frame = requestAnimationFrame(draw);
        };
        draw();
      } catch (error) {
        if (cancelled) return;
        console.error('[PreFlight] Mic audio meter error:', error);
        setLevel(0);
      }
    })();

    return stop;
  }, [active, wantedName]);

  return active ? level : 0;
}

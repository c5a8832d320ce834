// Live microphone level for the setup dialog. The native microphone id
// ("audio_in_0") is never a browser device id, so the browser device is found
// by the microphone's name, as the camera is.
import { useEffect, useState } from 'react';

import { isPlaceholderChoice, labelMatches, matchDeviceByLabel } from '../../project/choices/deviceMatch';
import { ANALYSER_FFT_SIZE, ANALYSER_SMOOTHING, levelFromMagnitudes } from './micLevel';

type MediaAccess = Pick<MediaDevices, 'enumerateDevices' | 'getUserMedia'>;

async function micIdByName(media: MediaAccess, wanted: string): Promise<string | undefined> {
  try {
    return matchDeviceByLabel(await media.enumerateDevices(), 'audioinput', wanted);
  } catch (error) {
    console.warn('[PreFlight] Could not list microphones:', error);
    return undefined;
  }
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

/**
 * A stream of the microphone named `wantedName` (its native name). Until the
 * page has been granted the microphone the browser hides device labels, so
 * the first opening gets the default microphone; once the labels show, the
 * named one is found and opened instead. Falls back to any microphone.
 */
export async function openNamedMicrophone(wantedName: string, media: MediaAccess = navigator.mediaDevices): Promise<MediaStream> {
  const deviceId = await micIdByName(media, wantedName);
  let stream: MediaStream | null = null;
  if (deviceId) {
    try {
      stream = await media.getUserMedia({ audio: { deviceId: { exact: deviceId } }, video: false });
    } catch {
      // Fall through to any microphone.
    }
  }
  stream ??= await media.getUserMedia({ audio: true, video: false });
  if (deviceId || isPlaceholderChoice(wantedName)) return stream;

  // The default device's track may carry no label at all: only a label that
  // names the wanted microphone settles it.
  const track = stream.getAudioTracks()[0];
  if (track && track.label !== '' && labelMatches(track.label, wantedName)) return stream;
  const named = await micIdByName(media, wantedName);
  if (!named || named === track?.getSettings().deviceId) return stream;
  try {
    const exact = await media.getUserMedia({ audio: { deviceId: { exact: named } }, video: false });
    stopTracks(stream);
    return exact;
  } catch (error) {
    console.warn('[PreFlight] Could not switch to the named microphone:', error);
    return stream;
  }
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
        const opened = await openNamedMicrophone(wantedName);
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

import { afterEach, describe, expect, it } from 'vitest';

import {
  openWebcamStream,
  openWebcamStreamCount,
  resolveMicDeviceId,
  resolveWebcamDeviceId,
  stopAllWebcamStreams,
} from './webcamStreams';

afterEach(() => stopAllWebcamStreams());

describe('browser camera streams (fake devices)', () => {
  it('opens the camera named by its label and stops every registered stream at once', async () => {
    const any = await openWebcamStream('default_cam');
    const label = any.getVideoTracks()[0].label;
    expect(label).not.toBe('');

    const named = await openWebcamStream(label);
    expect(named.getVideoTracks()[0].label).toBe(label);
    expect(await resolveWebcamDeviceId(label)).toBe(named.getVideoTracks()[0].getSettings().deviceId);
    expect(openWebcamStreamCount()).toBe(2);

    stopAllWebcamStreams();
    expect(openWebcamStreamCount()).toBe(0);
    for (const stream of [any, named]) {
      expect(stream.getTracks().every((t) => t.readyState === 'ended')).toBe(true);
    }
  });

  it('a camera whose track ends leaves the register', async () => {
    const stream = await openWebcamStream('default_cam');
    expect(openWebcamStreamCount()).toBe(1);
    stream.getVideoTracks()[0].dispatchEvent(new Event('ended'));
    expect(openWebcamStreamCount()).toBe(0);
  });

  it('finds a microphone by its label; an unknown name finds none', async () => {
    const warmUp = await navigator.mediaDevices.getUserMedia({ audio: true });
    warmUp.getTracks().forEach((t) => t.stop());
    const mics = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audioinput');
    const last = mics[mics.length - 1];
    expect(await resolveMicDeviceId(last.label)).toBe(last.deviceId);
    expect(await resolveMicDeviceId('Nonexistent Interface')).toBeUndefined();
  });
});

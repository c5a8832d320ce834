import { describe, expect, it, vi } from 'vitest';

import { openNamedMicrophone } from './useMicLevel';

interface FakeTrack {
  label: string;
  stopped: boolean;
  stop(): void;
  getSettings(): { deviceId: string };
}

function stream(deviceId: string, label: string) {
  const track: FakeTrack = {
    label,
    stopped: false,
    stop() {
      this.stopped = true;
    },
    getSettings: () => ({ deviceId }),
  };
  return { id: deviceId, track, getAudioTracks: () => [track], getTracks: () => [track] } as unknown as MediaStream & { track: FakeTrack };
}

const LABELLED = [
  { deviceId: 'default', kind: 'audioinput', label: 'Default' },
  { deviceId: 'builtin', kind: 'audioinput', label: 'Built-in Audio Analog Stereo' },
  { deviceId: 'usb', kind: 'audioinput', label: 'USB Headset Mono' },
  { deviceId: 'cam', kind: 'videoinput', label: 'USB Headset Camera' },
];

/** A browser whose device labels stay hidden until the first microphone grant. */
function media(options: { grantedBefore?: boolean; defaultTrackLabel?: string } = {}) {
  let granted = options.grantedBefore ?? false;
  const opened: { constraints: MediaStreamConstraints; stream: ReturnType<typeof stream> }[] = [];
  const access = {
    enumerateDevices: vi.fn(async () =>
      LABELLED.map((d) => ({ ...d, label: granted ? d.label : '', deviceId: granted ? d.deviceId : '' })),
    ),
    getUserMedia: vi.fn(async (constraints: MediaStreamConstraints) => {
      granted = true;
      const audio = constraints.audio as { deviceId?: { exact: string } } | true;
      const id = audio === true || !audio.deviceId ? 'builtin' : audio.deviceId.exact;
      const label = audio === true && options.defaultTrackLabel !== undefined ? options.defaultTrackLabel : LABELLED.find((d) => d.deviceId === id)!.label;
      const made = stream(id, label);
      opened.push({ constraints, stream: made });
      return made;
    }),
  };
  return { access: access as unknown as Pick<MediaDevices, 'enumerateDevices' | 'getUserMedia'>, opened };
}

describe('the setup meter opens the microphone it names', () => {
  it.each([
    ['the default track names its device', undefined],
    ['the default track carries no label (as Chromium gives it)', ''],
  ])('on the first opening, when labels are hidden, it switches from the default to the named one: %s', async (_name, defaultTrackLabel) => {
    const browser = media({ defaultTrackLabel });
    const got = await openNamedMicrophone('USB Headset Mono', browser.access);
    expect(browser.opened.map((o) => o.constraints.audio)).toEqual([true, { deviceId: { exact: 'usb' } }]);
    expect(got).toBe(browser.opened[1].stream);
    expect(browser.opened[0].stream.track.stopped).toBe(true);
  });

  it.each([
    ['labels already shown: the named one at once', 'USB Headset Mono', true, [{ deviceId: { exact: 'usb' } }]],
    ['the default microphone named: no second opening', 'Built-in Audio Analog Stereo', false, [true]],
    ['a placeholder name: any microphone', 'default', false, [true]],
    ['a name no device has: the default stays', 'Studio Mic', false, [true]],
  ])('%s', async (_name, wanted, grantedBefore, expected) => {
    const browser = media({ grantedBefore });
    await openNamedMicrophone(wanted, browser.access);
    expect(browser.opened.map((o) => o.constraints.audio)).toEqual(expected);
  });
});

import { describe, expect, it } from 'vitest';

import { matchDeviceByLabel, type MediaDeviceLike } from './deviceMatch';

const devices: MediaDeviceLike[] = [
  { deviceId: 'default', kind: 'audioinput', label: 'Default' },
  { deviceId: 'mic-a', kind: 'audioinput', label: 'Built-in Audio Analog Stereo' },
  { deviceId: 'mic-b', kind: 'audioinput', label: 'Monitor of Null Output' },
  { deviceId: 'cam-a', kind: 'videoinput', label: 'Integrated Camera (04f2:b6d9)' },
  { deviceId: 'cam-b', kind: 'videoinput', label: 'Logitech BRIO (046d:085e)' },
];

describe('matchDeviceByLabel', () => {
  it.each<[string, string, string, string | undefined]>([
    ['a placeholder names no device', 'videoinput', 'default_cam', undefined],
    ['an empty choice names no device', 'videoinput', '  ', undefined],
    ['an exact browser id wins', 'videoinput', 'cam-b', 'cam-b'],
    ['a native card name contained in the label', 'videoinput', 'Logitech BRIO', 'cam-b'],
    ['a label contained in the native name', 'audioinput', 'built-in audio analog stereo (input)', 'mic-a'],
    ['words when the whole name does not match', 'videoinput', 'Integrated_Webcam', 'cam-a'],
    ['only devices of the asked kind', 'audioinput', 'Integrated Camera', undefined],
    ['a native device path matches nothing', 'videoinput', '/dev/video0', undefined],
    ['short words are not matched on', 'videoinput', 'HD ab', undefined],
    ['a native microphone name finds its browser device, not the default', 'audioinput', 'Monitor of Null Output', 'mic-b'],
  ])('%s', (_name, kind, wanted, expected) => {
    expect(matchDeviceByLabel(devices, kind, wanted)).toBe(expected);
  });

  it('hidden labels (no permission yet) match nothing', () => {
    const hidden = devices.map((d) => ({ ...d, label: '' }));
    expect(matchDeviceByLabel(hidden, 'videoinput', 'Logitech BRIO')).toBeUndefined();
  });
});

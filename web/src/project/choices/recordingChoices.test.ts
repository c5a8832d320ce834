import { describe, expect, it } from 'vitest';

import type { AudioInputDevice, WebcamDevice } from '../../api/types';
import {
  applyDeviceLists,
  buildRecordingConfig,
  FALLBACK_CAPTURE_SOURCES,
  parseStoredFps,
  readStoredChoices,
  type RecordingChoices,
  writeStoredChoices,
} from './recordingChoices';

function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

const mics: AudioInputDevice[] = [
  { id: 'audio_in_0', name: 'Built-in Audio Analog Stereo', device_type: 'input', is_default: true },
  { id: 'audio_in_1', name: 'Microphone (USB Audio)', device_type: 'input', is_default: false },
];
const cams: WebcamDevice[] = [
  { id: '/dev/video0', name: 'Integrated Camera: Integrated C' },
  { id: '/dev/video2', name: 'Logitech BRIO' },
];

describe('stored choices', () => {
  it.each([
    [null, 60],
    ['30', 30],
    ['60', 60],
    [' 30 ', 30],
    ['24', 60],
    ['120', 60],
    ['abc', 60],
    ['30fps', 60],
    ['', 60],
    ['NaN', 60],
  ])('a stored frame rate of %j reads as %d', (stored, fps) => {
    expect(parseStoredFps(stored)).toBe(fps);
  });

  it('with nothing stored: 60 fps, 1080p, microphone and webcam on, system audio on', () => {
    const c = readStoredChoices(memoryStorage());
    expect(c).toMatchObject({
      fps: 60,
      resolution: '1080p',
      micEnabled: true,
      webcamEnabled: true,
      systemAudioEnabled: true,
      selectedWebcam: '',
      customOutputDir: '',
      captureSources: FALLBACK_CAPTURE_SOURCES,
    });
  });

  it('reads the stored texts and writes the five keys back as text', () => {
    const storage = memoryStorage({
      tv_fps: '30',
      tv_quality: '4K',
      tv_mic: 'false',
      tv_webcam_enabled: 'false',
      tv_webcam_id: '/dev/video2',
      tv_custom_output_dir: '/home/u/Clips',
    });
    const c = readStoredChoices(storage);
    expect(c).toMatchObject({
      fps: 30,
      resolution: '4K',
      micEnabled: false,
      webcamEnabled: false,
      selectedWebcam: '/dev/video2',
      customOutputDir: '/home/u/Clips',
    });
    const out = memoryStorage();
    writeStoredChoices(out, { ...c, fps: 60, micEnabled: true });
    expect(Object.fromEntries(out.map)).toEqual({
      tv_fps: '60',
      tv_quality: '4K',
      tv_mic: 'true',
      tv_webcam_enabled: 'false',
      tv_webcam_id: '/dev/video2',
    });
  });
});

describe('start-up device lists', () => {
  const base = (storage = memoryStorage()) => readStoredChoices(storage);

  it('fills sources, the default microphone and the stored webcam', () => {
    const storage = memoryStorage({ tv_webcam_id: '/dev/video2' });
    const c = applyDeviceLists(base(storage), { sources: [], mics, webcams: cams }, storage);
    expect(c.captureSources).toBe(FALLBACK_CAPTURE_SOURCES);
    expect(c.selectedSourceId).toBe('display_0');
    expect(c.selectedMic).toBe('audio_in_0');
    expect(c.selectedWebcam).toBe('/dev/video2');
    expect(c.webcamEnabled).toBe(true);
  });

  it('a stored webcam that is no longer listed gives way to the first one', () => {
    const storage = memoryStorage({ tv_webcam_id: '/dev/video9', tv_webcam_enabled: 'true' });
    const c = applyDeviceLists(base(storage), { sources: null, mics: null, webcams: cams }, storage);
    expect(c.selectedWebcam).toBe('/dev/video0');
    expect(c.audioDevices).toEqual([]);
    expect(c.selectedMic).toBe('');
  });

  it('no webcam listed switches the webcam off; a switched-off webcam stays off when one appears', () => {
    const storage = memoryStorage();
    const none = applyDeviceLists(base(storage), { sources: null, mics: null, webcams: [] }, storage);
    expect(none.webcamEnabled).toBe(false);
    writeStoredChoices(storage, none);
    const later = applyDeviceLists(readStoredChoices(storage), { sources: null, mics, webcams: cams }, storage);
    expect(later.webcamEnabled).toBe(false);
  });
});

describe('buildRecordingConfig', () => {
  const choices = (patch: Partial<RecordingChoices>): RecordingChoices => ({
    ...readStoredChoices(memoryStorage()),
    audioDevices: mics,
    webcamDevices: cams,
    selectedMic: 'audio_in_0',
    selectedWebcam: '/dev/video0',
    ...patch,
  });

  it('sends the microphone and the webcam by name, the same record every time', () => {
    const c = choices({ selectedMic: 'audio_in_1', projectNameField: '  Demo take ', customOutputDir: '/home/u/Clips' });
    expect(buildRecordingConfig(c)).toEqual({
      source_id: 'display_0',
      mic_device_id: 'Microphone (USB Audio)',
      system_audio: true,
      webcam_device_id: 'Integrated Camera: Integrated C',
      fps: 60,
      output_path: '/home/u/Clips',
      project_name: 'Demo take',
    });
  });

  it.each<[string, Partial<RecordingChoices>, Partial<ReturnType<typeof buildRecordingConfig>>]>([
    ['microphone off', { micEnabled: false }, { mic_device_id: null }],
    ['no microphone chosen', { selectedMic: '' }, { mic_device_id: null }],
    ['microphone id not listed', { selectedMic: 'audio_in_7' }, { mic_device_id: 'audio_in_7' }],
    ['webcam off', { webcamEnabled: false }, { webcam_device_id: null }],
    ['webcam chosen by name', { selectedWebcam: 'Logitech BRIO' }, { webcam_device_id: 'Logitech BRIO' }],
    ['default_cam with webcams listed', { selectedWebcam: 'default_cam' }, { webcam_device_id: 'Integrated Camera: Integrated C' }],
    ['default_cam with none listed', { selectedWebcam: 'default_cam', webcamDevices: [] }, { webcam_device_id: 'default_cam' }],
    ['a real choice with none listed', { selectedWebcam: '/dev/video5', webcamDevices: [] }, { webcam_device_id: '/dev/video5' }],
    ['empty source id', { selectedSourceId: '' }, { source_id: 'display_0' }],
    ['no sources at all', { selectedSourceId: '', captureSources: [] }, { source_id: 'display_0' }],
    ['30 fps', { fps: 30 }, { fps: 30 }],
  ])('%s', (_name, patch, expected) => {
    expect(buildRecordingConfig(choices(patch))).toMatchObject(expected);
  });

  it('leaves project_name out when the field is blank', () => {
    expect(buildRecordingConfig(choices({ projectNameField: '   ' }))).not.toHaveProperty('project_name');
  });
});

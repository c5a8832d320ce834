// The user's recording choices: their defaults, their web-storage keys, how
// the device lists fill them at start-up, and the RecordingConfig built from
// them for prepare_recording and start_recording.
import type { AudioInputDevice, CaptureSource, RecordingConfig, WebcamDevice } from '../../api/types';
import { isPlaceholderChoice } from './deviceMatch';

export interface RecordingChoices {
  captureSources: CaptureSource[];
  selectedSourceId: string;
  audioDevices: AudioInputDevice[];
  selectedMic: string;
  micEnabled: boolean;
  systemAudioEnabled: boolean;
  webcamDevices: WebcamDevice[];
  selectedWebcam: string;
  webcamEnabled: boolean;
  fps: number;
  resolution: string;
  /** The project name typed for the next recording; empty for none. */
  projectNameField: string;
  /** The storage folder for new sessions; empty for the projects folder. */
  customOutputDir: string;
}

export const STORAGE_KEYS = {
  fps: 'tv_fps',
  quality: 'tv_quality',
  mic: 'tv_mic',
  webcamEnabled: 'tv_webcam_enabled',
  webcamId: 'tv_webcam_id',
  customOutputDir: 'tv_custom_output_dir',
} as const;

export const OFFERED_FPS = [30, 60] as const;
export const DEFAULT_FPS = 60;
export const DEFAULT_RESOLUTION = '1080p';
export const DEFAULT_SAVE_LOCATION_TEXT = 'Tavlet Default Videos Directory';

export const FALLBACK_CAPTURE_SOURCES: CaptureSource[] = [
  { id: 'display_0', name: 'Primary Display (1920x1080)', source_type: 'display', width: 1920, height: 1080 },
  { id: 'window_active', name: 'Active Window Capture', source_type: 'window', width: 1280, height: 720 },
  { id: 'crop_region', name: 'Custom Region Crop (Area)', source_type: 'region', width: 1280, height: 720 },
];

type StorageReader = Pick<Storage, 'getItem'>;
type StorageWriter = Pick<Storage, 'setItem'>;

/** A stored frame rate counts only when it is one the recorder is offered; anything else gives the default. */
export function parseStoredFps(text: string | null): number {
  if (text === null || !/^\s*\d+\s*$/.test(text)) return DEFAULT_FPS;
  const fps = Number.parseInt(text, 10);
  return (OFFERED_FPS as readonly number[]).includes(fps) ? fps : DEFAULT_FPS;
}

export function readStoredChoices(storage: StorageReader): RecordingChoices {
  const webcamEnabled = storage.getItem(STORAGE_KEYS.webcamEnabled);
  return {
    captureSources: FALLBACK_CAPTURE_SOURCES,
    selectedSourceId: 'display_0',
    audioDevices: [],
    selectedMic: '',
    micEnabled: storage.getItem(STORAGE_KEYS.mic) !== 'false',
    systemAudioEnabled: true,
    webcamDevices: [],
    selectedWebcam: storage.getItem(STORAGE_KEYS.webcamId) ?? '',
    webcamEnabled: webcamEnabled === null ? true : webcamEnabled === 'true',
    fps: parseStoredFps(storage.getItem(STORAGE_KEYS.fps)),
    resolution: storage.getItem(STORAGE_KEYS.quality) ?? DEFAULT_RESOLUTION,
    projectNameField: '',
    customOutputDir: storage.getItem(STORAGE_KEYS.customOutputDir) ?? '',
  };
}

/** The five keys written together whenever one of their choices changes. */
export function writeStoredChoices(storage: StorageWriter, choices: RecordingChoices): void {
  storage.setItem(STORAGE_KEYS.fps, String(choices.fps));
  storage.setItem(STORAGE_KEYS.quality, choices.resolution);
  storage.setItem(STORAGE_KEYS.mic, String(choices.micEnabled));
  storage.setItem(STORAGE_KEYS.webcamEnabled, String(choices.webcamEnabled));
  storage.setItem(STORAGE_KEYS.webcamId, choices.selectedWebcam);
}

/** The lists answered at start-up; null marks a failed request. */
export interface DeviceLists {
  sources: CaptureSource[] | null;
  mics: AudioInputDevice[] | null;
  webcams: WebcamDevice[] | null;
}

export function applyDeviceLists(
  choices: RecordingChoices,
  lists: DeviceLists,
  storage: StorageReader,
): RecordingChoices {
  const next = { ...choices };
  next.captureSources = lists.sources && lists.sources.length > 0 ? lists.sources : FALLBACK_CAPTURE_SOURCES;
  next.selectedSourceId = next.captureSources[0].id;

  next.audioDevices = lists.mics ?? [];
  const defaultMic = next.audioDevices.find((d) => d.is_default && d.device_type === 'input');
  if (defaultMic) next.selectedMic = defaultMic.id;

  const webcams = lists.webcams ?? [];
  if (webcams.length > 0) {
    next.webcamDevices = webcams;
    const storedId = storage.getItem(STORAGE_KEYS.webcamId);
    next.selectedWebcam = webcams.some((w) => w.id === storedId) ? (storedId as string) : webcams[0].id;
    const storedEnabled = storage.getItem(STORAGE_KEYS.webcamEnabled);
    if (storedEnabled === null || storedEnabled === 'true') next.webcamEnabled = true;
  } else {
    next.webcamDevices = [];
    next.webcamEnabled = false;
  }
  return next;
}

/**
 * The device lists read again (a device came or went): the chosen microphone
 * is followed by its name, since its id is its place in the list; a chosen
 * device that is gone stays chosen, so the recording asks about it.
 */
export function refreshedDeviceLists(
  choices: Pick<RecordingChoices, 'audioDevices' | 'selectedMic' | 'webcamDevices'>,
  lists: { mics: AudioInputDevice[] | null; webcams: WebcamDevice[] | null },
): Partial<RecordingChoices> {
  const next: Partial<RecordingChoices> = {};
  if (lists.mics) {
    next.audioDevices = lists.mics;
    const name = choices.audioDevices.find((d) => d.id === choices.selectedMic)?.name;
    const same = name === undefined ? undefined : lists.mics.find((d) => d.name === name);
    if (same) next.selectedMic = same.id;
  }
  if (lists.webcams) next.webcamDevices = lists.webcams;
  return next;
}

/** The entry a webcam choice names (by id or name), else the first listed webcam. */
export function chosenWebcam(devices: readonly WebcamDevice[], selected: string): WebcamDevice | undefined {
  return devices.find((d) => d.id === selected || d.name === selected) ?? devices[0];
}

/** The name the browser should look for when showing the chosen webcam. */
export function webcamLabelFor(devices: readonly WebcamDevice[], selected: string): string {
  const exact = devices.find((d) => d.id === selected || d.name === selected);
  if (exact) return exact.name;
  if (isPlaceholderChoice(selected)) return devices[0]?.name ?? selected;
  return selected;
}

/** The name of the chosen microphone, for the native recorder and the browser's level meter. */
export function micNameFor(devices: readonly AudioInputDevice[], selected: string): string {
  return devices.find((d) => d.id === selected)?.name ?? selected;
}

export function buildRecordingConfig(choices: RecordingChoices): RecordingConfig {
  const sourceId = choices.selectedSourceId || choices.captureSources[0]?.id || 'display_0';

  const micDeviceId =
    choices.micEnabled && choices.selectedMic !== '' ? micNameFor(choices.audioDevices, choices.selectedMic) : null;

  let webcamDeviceId: string | null = null;
  if (choices.webcamEnabled) {
    const chosen = chosenWebcam(choices.webcamDevices, choices.selectedWebcam);
    if (!isPlaceholderChoice(choices.selectedWebcam)) {
      webcamDeviceId = chosen?.name ?? choices.selectedWebcam;
    } else {
      webcamDeviceId = chosen?.name ?? 'default_cam';
    }
  }

  const config: RecordingConfig = {
    source_id: sourceId,
    mic_device_id: micDeviceId,
    system_audio: choices.systemAudioEnabled,
    webcam_device_id: webcamDeviceId,
    fps: choices.fps,
    output_path: choices.customOutputDir,
  };
  const projectName = choices.projectNameField.trim();
  if (projectName !== '') config.project_name = projectName;
  return config;
}

// The command client: one method per native command, with the exact argument
// keys. Failures reject with the native error text, unchanged; the client adds
// no retry, time-out, logging or wrapping.
import { invoke } from './ipc';
import type {
  AppStatus,
  AudioLevels,
  AudioInputDevice,
  CaptureSource,
  LoadedProject,
  RecoveredProject,
  ProjectEntry,
  RecordingConfig,
  SmartTrimOptions,
  SmartTrimResult,
  TrackingEvent,
  WebcamDevice,
} from './types';

/** Number(value) rounded half up; a value that does not convert counts as 0. */
export function roundMs(value: unknown): number {
  return Math.round(Number(value) || 0);
}

const MS_KEYS = ['minSilenceDurationMs', 'paddingBeforeMs', 'paddingAfterMs'] as const;

/** The run_smart_trim argument object: the options with the millisecond keys rounded. */
export function smartTrimArgs(options?: SmartTrimOptions): Record<string, unknown> {
  if (!options) return {};
  const args: Record<string, unknown> = { ...options };
  for (const key of MS_KEYS) {
    if (args[key] !== undefined) args[key] = roundMs(args[key]);
  }
  return args;
}

export const backendApi = {
  getAppStatus: () => invoke<AppStatus>('get_app_status'),
  getCaptureSources: () => invoke<CaptureSource[]>('get_capture_sources'),
  getAudioInputDevices: () => invoke<AudioInputDevice[]>('get_audio_input_devices'),
  getWebcamDevices: () => invoke<WebcamDevice[]>('get_webcam_devices'),
  getAudioLevels: (micDeviceId: string | null, systemAudio: boolean) =>
    invoke<AudioLevels>('get_audio_levels', { micDeviceId, systemAudio }),

  prepareRecording: (config: RecordingConfig) => invoke<string>('prepare_recording', { config }),
  startRecording: (config: RecordingConfig) => invoke<null>('start_recording', { config }),
  stopRecording: () => invoke<string>('stop_recording'),
  /** Notices about recordings cut short (a crash, a power cut, a full disk), each given once. */
  takeRecordingNotices: () => invoke<string[]>('take_recording_notices'),
  pauseRecording: () => invoke<string>('pause_recording'),
  resumeRecording: () => invoke<string>('resume_recording'),

  getTrackingEvents: (dirPath?: string) =>
    invoke<TrackingEvent[]>('get_tracking_events', { dirPath }),
  /** Levels of the session's mix for [startMs, endMs) of recording time (the whole recording without them). */
  getAudioWaveform: (dirPath?: string, numPeaks?: number, startMs?: number, endMs?: number) =>
    invoke<number[]>('get_audio_waveform', { dirPath, numPeaks, startMs, endMs }),
  cancelOfflineExport: () => invoke<null>('cancel_offline_export'),

  appendRecordedSession: (targetDir: string, sourceDir: string) =>
    invoke<number | null>('append_recorded_session', { targetDir, sourceDir }),
  appendImportedVideo: (targetDir: string, videoPath: string) =>
    invoke<number | null>('append_imported_video', { targetDir, videoPath }),
  setWindowCaptureVisibility: (visible: boolean) =>
    invoke<null>('set_window_capture_visibility', { visible }),

  listRecentProjects: () => invoke<ProjectEntry[]>('list_recent_projects'),
  saveProjectData: (projectPath: string, projectJson: string) =>
    invoke<string>('save_project_data', { projectPath, projectJson }),
  loadProjectData: (projectPath: string) =>
    invoke<LoadedProject>('load_project_data', { projectPath }),
  openRecordingAfresh: (projectPath: string) =>
    invoke<RecoveredProject>('open_recording_afresh', { projectPath }),
  revealProjectInExplorer: (path: string) => invoke<null>('reveal_project_in_explorer', { path }),
  duplicateProject: (sourceDir: string, newName?: string) =>
    invoke<ProjectEntry>('duplicate_project', { sourceDir, newName }),
  deleteProjectSession: (sessionDir: string) =>
    invoke<null>('delete_project_session', { sessionDir }),

  runSmartTrim: (options?: SmartTrimOptions) =>
    invoke<SmartTrimResult>('run_smart_trim', smartTrimArgs(options)),
};

export type BackendApi = typeof backendApi;

// Commands the pages call directly rather than through backendApi.

/** Starts the offline export; resolves with the output path. */
export function startOfflineExport(config: Record<string, unknown>): Promise<string> {
  return invoke<string>('start_offline_export', { config });
}

/** Ends the program; the call never resolves. */
export function exitApp(): Promise<void> {
  return invoke<void>('exit_app');
}

/** Diagnostic line on the native console; failures are swallowed. */
export function logNleAppend(msg: string): Promise<void> {
  return invoke<null>('log_nle_append', { msg }).then(
    () => undefined,
    () => undefined,
  );
}

/** The video's duration in seconds; a failure or a non-number counts as 0. */
export function getVideoDuration(videoPath: string): Promise<number> {
  return invoke<unknown>('get_video_duration_cmd', { videoPath }).then(
    (secs) => (typeof secs === 'number' && Number.isFinite(secs) ? secs : 0),
    () => 0,
  );
}

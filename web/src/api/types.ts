// Records that cross the command boundary, as the native side writes them.

export interface AppStatus {
  is_recording: boolean;
  is_paused: boolean;
  duration_secs: number;
  version: string;
  /** The native recording road's state; absent from older answers. */
  recording_phase?: RecordingPhaseName;
  /** What the finishing of a stopped recording is doing; null when nothing is finished. */
  finishing?: FinishingStatus | null;
  /** The mixed videos being made now; ending the program would cut them off. Absent from older answers. */
  mixing?: MixingStatus[];
  /**
   * Whether keys pressed anywhere on the desktop (F9, F10) reach the program;
   * false on a Wayland desktop that withholds them. Absent from older answers.
   */
  global_keys?: boolean;
}

/** A session's mixed video (muxed_screen.mp4) being made. */
export interface MixingStatus {
  session_dir: string;
  /** Seconds since it began. */
  elapsed_secs: number;
  /** 0..1 when known, else null. */
  progress: number | null;
}

/** get_audio_levels: the peak (0..1) of each source since the last request; null when not measured. */
export interface AudioLevels {
  mic: number | null;
  system: number | null;
}

export type RecordingPhaseName = 'idle' | 'prepared' | 'recording' | 'paused' | 'stopping';

/** The finishing of a stopped recording, as the native side reports it. */
export interface FinishingStatus {
  /** "webcam", "audio", "mix", "video" or another step name. */
  step: string;
  /** Seconds since the stop. */
  elapsed_secs: number;
  /** 0..1 of the current step when known, else null. */
  progress: number | null;
}

export interface CaptureSource {
  id: string;
  name: string;
  source_type: string;
  width: number;
  height: number;
}

export interface AudioInputDevice {
  id: string;
  name: string;
  device_type: string;
  is_default: boolean;
}

export interface WebcamDevice {
  id: string;
  name: string;
}

/** Settings of prepare_recording and start_recording (snake_case keys). */
export interface RecordingConfig {
  source_id: string;
  mic_device_id: string | null;
  system_audio: boolean;
  webcam_device_id: string | null;
  fps: number;
  output_path: string;
  /** Left out when the project name is blank. */
  project_name?: string | null;
}

/** One tracked input event; `event_type.type` tells the kind. */
export interface TrackingEvent {
  timestamp_ms: number;
  event_type: {
    type: 'mouse_move' | 'click' | 'key_press' | 'scroll' | string;
    [key: string]: unknown;
  };
}

export interface ProjectEntry {
  id: string;
  name: string;
  path: string;
  session_dir: string;
  created_at: string;
  updated_at: string;
  duration_secs: number;
  has_video: boolean;
  video_path: string | null;
  thumbnail_path: string | null;
  /** Why the session's document cannot be opened; null (or absent from older builds) when it can. */
  open_error?: string | null;
}

/** What the native side made for a listed card after the listing answered: null for what it did not make. */
export interface ProjectCardUpdate {
  session_dir: string;
  thumbnail_path: string | null;
  duration_secs: number | null;
}

export interface LoadedProject {
  path: string;
  data: Record<string, unknown>;
  /** The session had no document: `data` is the default one the native side just wrote. */
  created?: boolean;
}

/** A damaged document's session as a fresh project: `data` is not written yet, `path` is where it goes. */
export interface RecoveredProject extends LoadedProject {
  /** Where the damaged document's bytes are kept, beside it. */
  damagedCopy: string;
}

export interface SmartTrimCut {
  id: string;
  startMs: number;
  endMs: number;
  cutType: string;
}

export interface SmartTrimResult {
  cuts: SmartTrimCut[];
  total_trimmed_ms: number;
  total_accelerated_ms: number;
  segments_count: number;
}

/** Options of runSmartTrim; each goes to the command as a top-level key. */
export interface SmartTrimOptions {
  dirPath?: string;
  silenceThresholdDb?: number;
  minSilenceDurationMs?: unknown;
  paddingBeforeMs?: unknown;
  paddingAfterMs?: unknown;
  mouseSpeedThresholdPxPerSec?: number;
  accelerationFactor?: number;
  cutActiveMouseSilence?: boolean;
}

/** Payload of "offline-export-progress". */
export interface OfflineExportProgress {
  progressPercent: number;
  currentFrame: number;
  totalFrames: number;
  renderFps: number | null;
  etaSecs: number;
}

/** Payload of "recording-stopped": `video_path` is the raw screen video the session opens with. */
export interface RecordingStopped {
  duration_secs: number;
  session_dir: string;
  video_path: string;
  /** What the user must be told about this recording (it was stopped for lack of disk space, say). */
  notice?: string;
}

/** Payload of "session-finished": the mixed video made after the stop; empty when it could not be made. */
export interface SessionFinished {
  session_dir: string;
  video_path: string;
  /** What the user must be told when it could not be made (a full disk, say). */
  notice?: string;
}

/** Payload of "session-mixing": a session's mixed video has begun to be made. */
export interface SessionMixing {
  session_dir: string;
}

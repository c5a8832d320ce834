// Everything the editor's state reaches outside the page's memory: native
// commands, dialogs, toasts, web storage, the clock. Tests hand in fakes.
import { toast } from 'sonner';

import { exitApp, getVideoDuration, logNleAppend, backendApi } from '../../api/backendApi';
import { openDialog, saveDialog, type OpenDialogOptions, type SaveDialogOptions } from '../../api/dialogs';
import { invoke } from '../../api/ipc';
import type { AppStatus, AudioInputDevice, CaptureSource, LoadedProject, RecoveredProject, TrackingEvent, WebcamDevice } from '../../api/types';
import { preloadVideos } from '../session/earlyVideos';
import { assetFileExists } from '../session/fileExists';
import { sessionTrackingEvents } from '../session/sessionTrackingEvents';

export interface EditorCommands {
  getAppStatus(): Promise<AppStatus>;
  getCaptureSources(): Promise<CaptureSource[]>;
  getAudioInputDevices(): Promise<AudioInputDevice[]>;
  getWebcamDevices(): Promise<WebcamDevice[]>;
  getTrackingEvents(dirPath?: string): Promise<TrackingEvent[]>;
  saveProjectData(projectPath: string, projectJson: string): Promise<string>;
  loadProjectData(projectPath: string): Promise<LoadedProject>;
  /** A damaged document's session as a fresh project; the document's bytes are kept in a copy beside it. */
  openRecordingAfresh(projectPath: string): Promise<RecoveredProject>;
  /** Joins a video onto the session's screen video; the new length in seconds. */
  appendImportedVideo(targetDir: string, videoPath: string): Promise<number | null>;
  /** Joins a second session's take onto the target session; the new length in seconds. */
  appendRecordedSession(targetDir: string, sourceDir: string): Promise<number | null>;
}

/** A button on a notice; a notice with one stays until it is answered. */
export interface NoticeAction {
  label: string;
  onClick: () => void;
}

export interface EditorNotifier {
  success(message: string, options?: { id?: string }): void;
  error(message: string, options?: { id?: string; action?: NoticeAction }): void;
  warning(message: string, options?: { id?: string }): void;
  loading(message: string, options: { id: string }): void;
  dismiss(id: string): void;
}

export interface EditorDeps {
  commands: EditorCommands;
  /** Video length in seconds; 0 when it cannot be probed. */
  getVideoDuration(videoPath: string): Promise<number>;
  /** A diagnostic line on the native console; never fails. */
  logNle(message: string): void;
  /** Whether a file the page may play exists. */
  fileExists(path: string): Promise<boolean>;
  /** Starts loading the videos of a project being opened, for the preview; an empty list drops those never shown. */
  preloadVideos(srcs: readonly string[]): void;
  saveDialog(options: SaveDialogOptions): Promise<string | null>;
  openDialog(options: OpenDialogOptions): Promise<string | null>;
  exitApp(): Promise<void>;
  destroyWindow(): Promise<unknown>;
  closePage(): void;
  notify: EditorNotifier;
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  now(): number;
  random(): number;
  screenSize(): { width: number; height: number };
}

function pageStorage(): EditorDeps['storage'] {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function defaultEditorDeps(): EditorDeps {
  return {
    commands: { ...backendApi, getTrackingEvents: (dirPath) => sessionTrackingEvents(dirPath) },
    getVideoDuration,
    logNle: (message) => void logNleAppend(message),
    fileExists: assetFileExists,
    preloadVideos,
    saveDialog,
    openDialog: (options) => openDialog({ ...options, multiple: false }),
    exitApp,
    destroyWindow: () => invoke<null>('plugin:window|destroy'),
    closePage: () => window.close(),
    notify: {
      success: (message, options) => void toast.success(message, options),
      error: (message, options) => void toast.error(message, options?.action ? { ...options, duration: Infinity } : options),
      warning: (message, options) => void toast.warning(message, options),
      loading: (message, options) => void toast.loading(message, options),
      dismiss: (id) => void toast.dismiss(id),
    },
    storage: pageStorage(),
    now: () => Date.now(),
    random: Math.random,
    screenSize: () =>
      typeof window === 'undefined' || !window.screen
        ? { width: 1920, height: 1080 }
        : { width: window.screen.width, height: window.screen.height },
  };
}

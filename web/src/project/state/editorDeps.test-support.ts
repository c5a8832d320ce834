// Fakes of the editor's outside world for store tests: every command answers
// from a small table and is recorded.
import { vi } from 'vitest';

import { toAssetUrl } from '../../api/assets';
import type { LoadedProject } from '../../api/types';
import type { Scene } from '../model/types';
import type { EditorDeps } from './deps';
import { createInitialState } from './initialState';
import { markBaseline } from './transitions';
import type { EditorState } from './types';

export const T0 = 1_700_000_000_000;

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function fakeDeps(overrides: Partial<EditorDeps> = {}) {
  const storage = new Map<string, string>();
  const deps = {
    commands: {
      getAppStatus: vi.fn(async () => ({ is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2' })),
      getCaptureSources: vi.fn(async () => []),
      getAudioInputDevices: vi.fn(async () => []),
      getWebcamDevices: vi.fn(async () => []),
      getTrackingEvents: vi.fn(async (_dir?: string) => [] as never[]),
      saveProjectData: vi.fn(async (path: string, _json: string) => path),
      loadProjectData: vi.fn(async (path: string) => ({ path, data: {} as Record<string, unknown> }) as LoadedProject),
      openRecordingAfresh: vi.fn(async (path: string) => ({ path, data: {} as Record<string, unknown>, created: true, damagedCopy: `${path}.copy` })),
      appendImportedVideo: vi.fn(async (_target: string, _video: string) => 0 as number | null),
      appendRecordedSession: vi.fn(async (_target: string, _source: string) => 0 as number | null),
    },
    getVideoDuration: vi.fn(async (_path: string) => 0),
    logNle: vi.fn(),
    fileExists: vi.fn(async (_path: string) => true),
    preloadVideos: vi.fn((_srcs: readonly string[]) => {}),
    saveDialog: vi.fn(async () => null as string | null),
    openDialog: vi.fn(async () => null as string | null),
    exitApp: vi.fn(async () => undefined),
    destroyWindow: vi.fn(async () => null),
    closePage: vi.fn(),
    notify: { success: vi.fn(), error: vi.fn(), warning: vi.fn(), loading: vi.fn(), dismiss: vi.fn() },
    storage: {
      getItem: (key: string) => storage.get(key) ?? null,
      setItem: (key: string, value: string) => void storage.set(key, value),
      removeItem: (key: string) => void storage.delete(key),
    },
    now: () => Date.now(),
    random: () => 0.5,
    screenSize: () => ({ width: 1920, height: 1080 }),
    stored: storage,
  } satisfies EditorDeps & { stored: Map<string, string> };
  return Object.assign(deps, overrides) as typeof deps;
}

export function testScene(dir = '/v/Session_A', durationMs = 10000): Scene {
  return {
    id: 'scene1',
    sessionDir: dir,
    type: 'record',
    videoSrc: `${toAssetUrl(`${dir}/muxed_screen.mp4`)}?t=1`,
    audioSrc: `${toAssetUrl(`${dir}/mic_track.wav`)}?t=1`,
    webcamSrc: '',
    durationMs,
    events: [],
  };
}

/** A saved project with one scene, open in edit mode. */
export function openProjectState(overrides: Partial<EditorState> = {}): EditorState {
  const base = createInitialState(null, T0);
  return markBaseline({
    ...base,
    mode: 'edit',
    scenes: [testScene()],
    trimRange: { inTimeMs: 0, outTimeMs: 10000 },
    projectName: 'Demo',
    projectPath: '/v/Session_A/project.tavletproj',
    ...overrides,
  });
}

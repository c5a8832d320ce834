// Damaged and hostile project documents opened through the editor's load path,
// behind a bridge that answers as the native reader does: strict JSON (no NaN
// or Infinity tokens, a number too large for a double is refused), any JSON
// value passed on. Each document either opens with sound values or is told as
// damaged, in words; the open project survives a refusal; nothing is written
// back; a good project opens afterwards.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../../api/fakeIpc.test-support';
import {
  AUDIO_NUMBER_RANGES,
  CANVAS_NUMBER_RANGES,
  DOCUMENT_COUNT_LIMITS,
  MAX_SCENE_MS,
  ZOOM_SCALE_RANGE,
} from '../model/documentFields';
import { T0, fakeDeps, openProjectState } from '../state/editorDeps.test-support';
import { createEditorStore } from '../state/store';
import type { EditorState } from '../state/types';

const BAD = '/v/Bad/project.tavletproj';
const GOOD = '/v/Good/project.tavletproj';

function goodDocument(): Record<string, unknown> {
  return {
    version: '1.0.0',
    id: 'proj_1',
    name: 'Hostile',
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    sessionDir: '/v/Bad',
    durationSecs: 10,
    scenes: [{ id: 's1', sessionDir: '/v/Bad', type: 'record', videoSrc: '/v/Bad/muxed_screen.mp4', audioSrc: '/v/Bad/mic_track.wav', webcamSrc: '', durationMs: 10000, events: [] }],
    keyframes: [{ id: 1, timeMs: 1000, durationMs: 3000, zoomScale: 2, focalXRatio: 0.4, focalYRatio: 0.6 }],
    cuts: [{ id: 'c1', startMs: 2000, endMs: 3000, cutType: 'manual' }],
    trimRange: { inTimeMs: 500, outTimeMs: 9500 },
    currentTimeMs: 1200,
    canvasConfig: {
      aspectRatio: '16:9', bgType: 'mesh', solidColor: '#0f172a', customGradStart: '#8b5cf6', customGradEnd: '#06b6d4',
      borderRadius: 24, padding: 40, shadowBlur: 30, cursorStyle: 'mac', cursorSize: 100, clickEffectEnabled: true,
      clickEffectStyle: 'ripple', clickEffectColor: '#f59e0b', clickEffectSize: 54, clickEffectDurationMs: 480,
      webcamShape: 'squircle', webcamSize: 110, webcamPosition: { x: 0.88, y: 0.85 }, showWebcamOverlay: true,
      webcamBorderEnabled: true, webcamBorderColor: '#ffffff', webcamBorderWidth: 4, webcamFloat3d: false,
      hideTaskbar: false, taskbarHeight: 48,
    },
    audioConfig: { enhanceAudio: true, noiseReduction: 50, volumeBoost: 50 },
  };
}

/** The places of every number in a value ("scenes.0.durationMs"). */
function numberPlaces(value: unknown, prefix: string[] = []): string[][] {
  if (typeof value === 'number') return [prefix];
  if (typeof value !== 'object' || value === null) return [];
  return Object.entries(value).flatMap(([key, inner]) => numberPlaces(inner, [...prefix, key]));
}

const MARK = '"\u0000hostile\u0000"';

/** The good document's text with the number at `place` written as `token`. */
function withToken(place: string[], token: string): string {
  const doc = goodDocument();
  let holder = doc as Record<string, unknown>;
  for (const key of place.slice(0, -1)) holder = holder[key] as Record<string, unknown>;
  holder[place[place.length - 1]] = '\u0000hostile\u0000';
  return JSON.stringify(doc, null, 2).replace(MARK, token);
}

function hasNonFinite(value: unknown): boolean {
  if (typeof value === 'number') return !Number.isFinite(value);
  if (typeof value !== 'object' || value === null) return false;
  return Object.values(value).some(hasNonFinite);
}

/** A disk of document texts behind a bridge that reads and writes them as the native side does. */
function hostileDisk(files: Map<string, string>) {
  const deps = fakeDeps();
  deps.commands.loadProjectData.mockImplementation((async (path: string) => {
    const text = files.get(path);
    if (text === undefined) throw `Project file not found at '${path}'`;
    let data: unknown;
    try {
      data = JSON.parse(text);
    } catch (error) {
      throw `Invalid project JSON format: ${(error as Error).message}`;
    }
    // JSON.parse reads 1e999 as Infinity; the native parser refuses it.
    if (hasNonFinite(data)) throw 'Invalid project JSON format: number overflow';
    return { path, data };
  }) as never);
  deps.commands.saveProjectData.mockImplementation(async (path: string, json: string) => {
    files.set(path, json);
    return path;
  });
  // The damaged scene's video is measured again: 8 s.
  deps.getVideoDuration.mockImplementation(async () => 8);
  return deps;
}

const within = (value: number, lo: number, hi: number) => Number.isFinite(value) && value >= lo && value <= hi;

/** The values the editor holds of the project that are not finite or outside their field's range. */
function unsoundValues(state: EditorState): unknown[] {
  const total = state.scenes.reduce((sum, scene) => sum + scene.durationMs, 0);
  const bound = total > 0 ? total : MAX_SCENE_MS;
  const canvas = state.canvasConfig as unknown as Record<string, number>;
  const audio = state.audioConfig as unknown as Record<string, number>;
  return [
    ...state.scenes.filter((scene) => !within(scene.durationMs, 0, MAX_SCENE_MS)),
    ...state.keyframes.filter(
      (k) =>
        !within(k.timeMs, 0, bound) ||
        !within(k.durationMs ?? NaN, 1e-9, bound) ||
        !within(k.zoomScale ?? NaN, ZOOM_SCALE_RANGE.min, ZOOM_SCALE_RANGE.max) ||
        !within(k.focalXRatio ?? NaN, 0, 1) ||
        !within(k.focalYRatio ?? NaN, 0, 1) ||
        !Number.isFinite(k.id),
    ),
    ...state.cuts.filter((c) => !within(c.startMs, 0, bound) || !within(c.endMs, c.startMs, bound)),
    ...[state.trimRange].filter((t) => !within(t.inTimeMs, 0, bound) || !within(t.outTimeMs, t.inTimeMs, bound)),
    ...Object.entries(CANVAS_NUMBER_RANGES).filter(([key, r]) => !within(canvas[key], r.min, r.max)),
    ...[state.canvasConfig.webcamPosition].filter((p) => !within(p.x, 0, 1) || !within(p.y, 0, 1)),
    ...Object.entries(AUDIO_NUMBER_RANGES).filter(([key, r]) => !within(audio[key], r.min, r.max)),
  ];
}

const manyCuts = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `c${i}`, startMs: i * 10, endMs: i * 10 + 5, cutType: 'dead_silence' }));
const manyKeyframes = (n: number) => Array.from({ length: n }, (_, i) => ({ id: i, timeMs: i, durationMs: 6000, zoomScale: 1.85, focalXRatio: 0.5, focalYRatio: 0.5 }));
const withList = (key: string, list: unknown[]) => JSON.stringify({ ...goodDocument(), scenes: [{ ...(goodDocument().scenes as object[])[0], durationMs: 8 * 3600_000 }], [key]: list });

const TOKENS: [string, string][] = [
  ['NaN', 'NaN'],
  ['Infinity', 'Infinity'],
  ['-Infinity', '-Infinity'],
  ['a number too large for a double', '1e999'],
  ['1e308', '1e308'],
  ['-1e308', '-1e308'],
  ['negative', '-5000'],
  ['a string', '"12"'],
  ['null', 'null'],
];

const goodText = JSON.stringify(goodDocument(), null, 2);
const cases: [string, string][] = [
  ...numberPlaces(goodDocument()).flatMap((place) =>
    TOKENS.map(([name, token]): [string, string] => [`${place.join('.')} as ${name}`, withToken(place, token)]),
  ),
  ['two scenes of 1e308 ms (their sum is Infinity)', goodText.replace('"durationMs": 10000', '"durationMs": 1e308').replace(/"scenes": \[\s*\{[\s\S]*?\}\s*\]/, (m) => m.replace(/\]$/, `, ${JSON.stringify({ ...(goodDocument().scenes as object[])[0], id: 's2', durationMs: 1e308 })}]`))],
  ['20000 cuts', withList('cuts', manyCuts(20_000))],
  ['200000 cuts', withList('cuts', manyCuts(200_000))],
  ['20000 keyframes', withList('keyframes', manyKeyframes(20_000))],
  ['200000 keyframes', withList('keyframes', manyKeyframes(200_000))],
  ['a document that is an array', '[1, 2, 3]'],
  ['a document that is a number', '42'],
  ['a document that is a string', '"project"'],
  ['an empty document', ''],
  ['a document truncated mid-way', goodText.slice(0, Math.floor(goodText.length / 2))],
  ['a document whose parts have the wrong types', JSON.stringify({ ...goodDocument(), scenes: 'x', keyframes: {}, cuts: 5, trimRange: [], canvasConfig: [], audioConfig: 'loud' })],
  ['a document whose list items are not objects', JSON.stringify({ ...goodDocument(), scenes: [null, 3], keyframes: [1, 'k', null], cuts: [[0, 5]] })],
];

beforeEach(() => {
  // Each refusal and mend is logged; the messages the page shows are checked instead.
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  installFakeIpc();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('a damaged or hostile document', () => {
  it.each(cases)('%s: opens with sound values or is told as damaged, writes nothing, and a good project opens after it', async (_name, text) => {
    const files = new Map([[BAD, text], [GOOD, goodText.replace(/\/v\/Bad/g, '/v/Good').replace('"Hostile"', '"Good one"')]]);
    const deps = hostileDisk(files);
    const before = openProjectState();
    const store = createEditorStore(deps, before);

    const opened = await store.actions.loadProject(BAD);
    if (opened) {
      expect(unsoundValues(store.getState())).toEqual([]);
      expect(store.getState()).toMatchObject({ projectPath: BAD, saveStatus: 'saved' });
    } else {
      // Told in words with the recording offered; the open project stays as it was.
      const { damagedDocument, ...rest } = store.getState();
      expect(rest).toEqual({ ...before, damagedDocument: undefined });
      expect(damagedDocument).toMatchObject({ path: BAD, name: 'Bad', hasRecording: true });
      expect(damagedDocument?.reason).not.toContain('/v/');
      expect(deps.notify.error).not.toHaveBeenCalled();
      store.actions.dismissDamagedDocument();
    }
    // No autosave, no repair: the file is as it was.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
    expect(files.get(BAD)).toBe(text);

    expect(await store.actions.loadProject(GOOD)).toBe(true);
    expect(store.getState()).toMatchObject({ projectName: 'Good one', projectPath: GOOD, cuts: [{ id: 'c1' }] });
  });

  it.each([
    ['a scene length of 1e308', '"durationMs": 1e308', ['scenes[0].durationMs']],
    ['a zoom of a million', '"zoomScale": 1e6', ['keyframes[0].zoomScale']],
  ])('with %s opens with the values mended and a message naming the file', async (_name, replacement, places) => {
    const key = replacement.split(':')[0];
    const text = goodText.replace(new RegExp(`${key}: [0-9.]+`), replacement);
    const deps = hostileDisk(new Map([[BAD, text]]));
    const store = createEditorStore(deps, openProjectState());
    expect(await store.actions.loadProject(BAD)).toBe(true);
    expect(deps.notify.success).not.toHaveBeenCalled();
    const [message] = deps.notify.warning.mock.calls[0];
    expect(message).toContain(BAD);
    for (const place of places) expect(message).toContain(place);
  });

  it('measures a scene whose stored length is damaged from its video', async () => {
    const deps = hostileDisk(new Map([[BAD, goodText.replace('"durationMs": 10000', '"durationMs": 1e308')]]));
    const store = createEditorStore(deps, openProjectState());
    expect(await store.actions.loadProject(BAD)).toBe(true);
    expect(deps.getVideoDuration).toHaveBeenCalledWith('/v/Bad/muxed_screen.mp4');
    expect(store.getState().scenes[0].durationMs).toBe(8000);
    expect(store.getState().trimRange).toEqual({ inTimeMs: 500, outTimeMs: 8000 });
  });

  it.each([
    ['cuts', manyCuts],
    ['keyframes', manyKeyframes],
  ] as const)('beyond the sane count of %s is refused with the count', async (key, make) => {
    const limit = DOCUMENT_COUNT_LIMITS[key];
    const deps = hostileDisk(new Map([[BAD, withList(key, make(limit + 1))]]));
    const store = createEditorStore(deps, openProjectState());
    expect(await store.actions.loadProject(BAD)).toBe(false);
    expect(store.getState().damagedDocument?.reason).toBe(
      `The project's file holds ${limit + 1} ${key === 'keyframes' ? 'zooms' : key}, more than the ${limit} a project can hold, so its zooms, cuts and looks cannot be read.`,
    );
  });
});

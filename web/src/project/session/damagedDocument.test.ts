// A document no mending opens: which refusals count as damage and the words
// told, then the way on: the session's recording opened as a fresh project,
// not written until the user saves or edits.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../../api/fakeIpc.test-support';
import { T0, fakeDeps, openProjectState } from '../state/editorDeps.test-support';
import { createEditorStore } from '../state/store';
import { damageOf } from './damagedDocument';

describe('damageOf', () => {
  // The refusals as the native reader and the page's reader word them.
  it.each([
    ['a document cut short', "Invalid project JSON format: parse error at line 9, column 3: syntax error while parsing object key - unexpected end of input; expected string literal", /^The project's file ends too early: it was cut off while it was being written/],
    ['a document cut short inside a text', "Invalid project JSON format: parse error at line 12, column 20: syntax error while parsing value - invalid string: missing closing quote; last read: '\"/home/u/Vid'", /^The project's file ends too early/],
    ['an empty document', "Invalid project JSON format: parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal", /^The project's file ends too early/],
    ['a NaN token', "Invalid project JSON format: parse error at line 5, column 17: syntax error while parsing value - invalid literal; last read: 'N'", /^The project's file is damaged: its text is no longer a project/],
    ['a byte-order mark', 'Invalid project JSON format: expected value at line 1 column 1', /^The project's file is damaged: its text/],
    ['bytes that are not text', 'Failed to read project file: stream did not contain valid UTF-8', /^The project's file is damaged: it holds bytes that are not text/],
    ['a JSON value that is no project', 'The file is not a Tavlet project document', /^The project's file does not hold a Tavlet project/],
    ['too many cuts', 'The document holds 200000 cuts, more than the 50000 a project can hold', /^The project's file holds 200000 cuts, more than the 50000 a project can hold/],
    ['too many keyframes', 'The document holds 60000 keyframes, more than the 50000 a project can hold', /^The project's file holds 60000 zooms/],
  ])('%s is a damage told in words, without the parser or a path', (_name, error, words) => {
    const told = damageOf(error);
    expect(told).toMatch(words);
    expect(told).toMatch(/cannot be read\.$/);
    expect(told).not.toMatch(/parse|literal|line \d|\//);
    // As thrown by the bridge (text) or by the page's reader (an Error).
    expect(damageOf(new Error(error))).toBe(told);
  });

  it.each([
    ["Project file not found at '/v/A/project.tavletproj'"],
    ['Failed to read project file: Permission denied (os error 13)'],
    ['Failed to read project file: Is a directory (os error 21)'],
    ['Failed to write project file: No space left on device (os error 28)'],
    [''],
  ])('%j is not a damage: the open says it as before', (error) => {
    expect(damageOf(error)).toBeNull();
  });
});

const DOC = '/v/Broken/project.tavletproj';
const TRUNCATED = 'Invalid project JSON format: parse error at line 3, column 1: syntax error while parsing object - unexpected end of input';

/** The session's default document as the native side answers it. */
function freshDocument() {
  return {
    version: '1.0.0',
    id: 'proj_fresh',
    name: 'Broken',
    sessionDir: '/v/Broken',
    durationSecs: 8,
    scenes: [{ id: 'scene_1', sessionDir: '/v/Broken', videoSrc: '/v/Broken/muxed_screen.mp4', audioSrc: '/v/Broken/mic_track.wav', durationMs: 8000, type: 'record', events: [] }],
    keyframes: [],
    cuts: [],
    trimRange: { inTimeMs: 0, outTimeMs: 8000 },
  };
}

function brokenSession({ videoSecs = 8 } = {}) {
  const deps = fakeDeps();
  deps.commands.loadProjectData.mockImplementation(async (path: string) => {
    if (path === DOC) throw TRUNCATED;
    throw `Project file not found at '${path}'`;
  });
  deps.commands.openRecordingAfresh.mockImplementation(async (path: string) => ({
    path,
    data: freshDocument(),
    created: true,
    damagedCopy: '/v/Broken/project.damaged-20261215-153000.tavletproj',
  }));
  deps.getVideoDuration.mockImplementation(async (path: string) => (path === '/v/Broken/muxed_screen.mp4' ? videoSecs : 0));
  const store = createEditorStore(deps, openProjectState());
  return { deps, store };
}

describe('a document damaged beyond mending', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    installFakeIpc();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('is told in words with its recording offered, the path only in the log', async () => {
    const { deps, store } = brokenSession();
    expect(await store.actions.loadProject(DOC)).toBe(false);
    expect(store.getState().damagedDocument).toEqual({
      path: DOC,
      name: 'Broken',
      reason: "The project's file ends too early: it was cut off while it was being written, so its zooms, cuts and looks cannot be read.",
      hasRecording: true,
    });
    expect(deps.notify.error).not.toHaveBeenCalled();
    expect(deps.notify.dismiss).toHaveBeenCalledWith(expect.stringMatching(/^load-proj-/));
    expect(vi.mocked(console.warn).mock.calls.some(([line]) => String(line).startsWith(`[OpenProject] ${DOC}`))).toBe(true);
    // The open project is still open.
    expect(store.getState()).toMatchObject({ projectName: 'Demo', projectPath: '/v/Session_A/project.tavletproj' });
  });

  it('offers nothing when no recording plays beside it, and opens nothing when answered', async () => {
    const { deps, store } = brokenSession({ videoSecs: 0 });
    await store.actions.loadProject(DOC);
    expect(store.getState().damagedDocument?.hasRecording).toBe(false);
    expect(await store.actions.openDamagedRecording()).toBe(false);
    expect(store.getState().damagedDocument).toBeNull();
    expect(deps.commands.openRecordingAfresh).not.toHaveBeenCalled();
  });

  it('opens the recording afresh, writes nothing until saved, then saves over the document', async () => {
    const { deps, store } = brokenSession();
    await store.actions.loadProject(DOC);
    expect(await store.actions.openDamagedRecording()).toBe(true);
    expect(deps.commands.openRecordingAfresh).toHaveBeenCalledWith(DOC);
    expect(store.getState()).toMatchObject({
      damagedDocument: null,
      projectName: 'Broken',
      projectPath: DOC,
      saveStatus: 'unsaved',
      cuts: [],
      trimRange: { inTimeMs: 0, outTimeMs: 8000 },
      mode: 'edit',
    });
    expect(store.getState().scenes).toHaveLength(1);
    expect(deps.notify.success).toHaveBeenCalledWith(
      'Project "Broken" opened from its recording. The damaged file is kept beside it as "project.damaged-20261215-153000.tavletproj".',
      { id: expect.stringMatching(/^load-proj-/) },
    );
    // No autosave over the damaged document while nothing was edited.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();

    expect(await store.actions.save()).toBe(true);
    expect(deps.commands.saveProjectData).toHaveBeenCalledWith(DOC, expect.stringContaining('"name": "Broken"'));
    expect(store.getState().saveStatus).toBe('saved');
  });

  it('an edit of the fresh project is autosaved as any edit is', async () => {
    const { deps, store } = brokenSession();
    await store.actions.loadProject(DOC);
    await store.actions.openDamagedRecording();
    store.actions.setCuts([{ id: 'c1', startMs: 1000, endMs: 2000, cutType: 'manual' }]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);
    expect(deps.commands.saveProjectData.mock.calls[0][0]).toBe(DOC);
  });

  it('a failed fresh open is said once and the open project stays', async () => {
    const { deps, store } = brokenSession();
    deps.commands.openRecordingAfresh.mockImplementation(async () => {
      throw "The project's folder holds no recording";
    });
    await store.actions.loadProject(DOC);
    expect(await store.actions.openDamagedRecording()).toBe(false);
    expect(store.getState().damagedDocument).toBeNull();
    expect(deps.notify.error).toHaveBeenCalledTimes(1);
    expect(deps.notify.error.mock.calls[0][0]).toMatch(/^Could not open project: The project's folder holds no recording/);
    expect(store.getState().projectName).toBe('Demo');
  });
});

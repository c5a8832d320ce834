import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { toAssetUrl } from '../../api/assets';
import { installFakeIpc } from '../../api/fakeIpc.test-support';
import { mediaPath } from '../model/mediaSrc';
import { dispatchWindowEvent } from '../../api/windowEvents';
import type { AudioInputDevice } from '../../api/types';
import type { Keyframe } from '../model/types';
import { T0, deferred, fakeDeps, openProjectState, testScene } from './editorDeps.test-support';
import { createEditorStore } from './store';
import type { EditorState } from './types';

const kf = (id: number, timeMs: number): Keyframe => ({ id, timeMs, durationMs: 6000, zoomScale: 1.85, focalXRatio: 0.5, focalYRatio: 0.5 });
const savedDoc = (deps: ReturnType<typeof fakeDeps>, call = 0) =>
  JSON.parse(deps.commands.saveProjectData.mock.calls[call][1] as string);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  installFakeIpc();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('autosave', () => {
  it('writes two edits made within 1.5 s once, with the newer values', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    store.actions.setCanvas({ padding: 10 });
    expect(store.getState().saveStatus).toBe('unsaved');
    await vi.advanceTimersByTimeAsync(1000);
    store.actions.setCanvas({ padding: 20 });
    await vi.advanceTimersByTimeAsync(1499);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);
    expect(deps.commands.saveProjectData.mock.calls[0][0]).toBe('/v/Session_A/project.tavletproj');
    expect(savedDoc(deps).canvasConfig.padding).toBe(20);
    expect(store.getState().saveStatus).toBe('saved');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);
  });

  it('says in the page when an autosave fails (a full disk) and keeps "Unsaved"', async () => {
    const deps = fakeDeps();
    deps.commands.saveProjectData.mockImplementation(() => Promise.reject('No space left on device (os error 28)'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const store = createEditorStore(deps, openProjectState());
    store.actions.setCanvas({ padding: 10 });
    await vi.advanceTimersByTimeAsync(1500);
    expect(deps.notify.error).toHaveBeenCalledWith(
      'Auto-save failed: No space left on device (os error 28). Your latest changes are not saved yet.',
      { id: 'autosave-failed' },
    );
    expect(store.getState().saveStatus).toBe('unsaved');
  });

  it('keeps "Unsaved" for an edit made while a save is running, then saves again', async () => {
    const first = deferred<string>();
    const deps = fakeDeps();
    deps.commands.saveProjectData.mockImplementationOnce(() => first.promise);
    const store = createEditorStore(deps, openProjectState());
    store.actions.setCanvas({ padding: 10 });
    await vi.advanceTimersByTimeAsync(1500);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);

    store.actions.setAudio({ volumeBoost: 80 });
    first.resolve('/v/Session_A/project.tavletproj');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().saveStatus).toBe('unsaved');

    await vi.advanceTimersByTimeAsync(1500);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(2);
    expect(savedDoc(deps, 1).audioConfig.volumeBoost).toBe(80);
    expect(store.getState().saveStatus).toBe('saved');
  });

  it('orders an explicit save and an autosave: the later one starts after the earlier answered', async () => {
    const first = deferred<string>();
    const deps = fakeDeps();
    deps.commands.saveProjectData.mockImplementationOnce(() => first.promise);
    const store = createEditorStore(deps, openProjectState());
    const explicit = store.actions.save();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().saveStatus).toBe('saving');
    store.actions.setCanvas({ padding: 5 });
    await vi.advanceTimersByTimeAsync(1500);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);
    first.resolve('/v/Session_A/project.tavletproj');
    expect(await explicit).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(2);
    expect(savedDoc(deps, 1).canvasConfig.padding).toBe(5);
    expect(store.getState().saveStatus).toBe('saved');
  });

  it('keeps createdAt across saves and leaves the tracking events in the session', async () => {
    const events = [{ timestamp_ms: 10, event_type: { type: 'click' } }];
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState({ trackingEvents: events }));
    await store.actions.save();
    vi.setSystemTime(T0 + 60_000);
    store.actions.setCanvas({ padding: 1 });
    await vi.advanceTimersByTimeAsync(1500);
    const [explicit, auto] = [savedDoc(deps, 0), savedDoc(deps, 1)];
    expect(auto.createdAt).toBe(explicit.createdAt);
    expect(auto.updatedAt).not.toBe(explicit.updatedAt);
    expect([explicit.trackingEvents, auto.trackingEvents]).toEqual([undefined, undefined]);
  });

  it('leaves edits alone while nothing is open or while recording', async () => {
    const deps = fakeDeps();
    const empty = createEditorStore(deps);
    empty.actions.setCanvas({ padding: 3 });
    const recording = createEditorStore(deps, openProjectState({ appStatus: { is_recording: true, is_paused: false, duration_secs: 4, version: '' } }));
    recording.actions.setCanvas({ padding: 3 });
    await vi.advanceTimersByTimeAsync(5000);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
    expect([empty.getState().saveStatus, recording.getState().saveStatus]).toEqual(['saved', 'saved']);
  });

  it('drops a late save result of a project that is no longer open', async () => {
    const first = deferred<string>();
    const deps = fakeDeps();
    deps.commands.saveProjectData.mockImplementationOnce(() => first.promise);
    const store = createEditorStore(deps, openProjectState());
    const saving = store.actions.save('/old/place.tavletproj');
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);
    store.actions.createNewProject('Fresh', '', false);
    first.resolve('/old/place.tavletproj');
    await saving;
    expect(store.getState()).toMatchObject({ projectPath: null, projectName: 'Fresh', saveStatus: 'saved' });
  });
});

describe('a recording that never starts', () => {
  it('gives the project back whole: path, id, name, edits and undo history; later saves go to its own file', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState({ projectId: 'proj_7', createdAt: '2026-01-01T00:00:00.000Z' }));
    store.actions.setCuts([{ id: 'c1', startMs: 100, endMs: 900, cutType: 'manual' }]);
    const before = store.getState();
    const snapshot = store.actions.captureProject();
    store.actions.setRecordingPhase('countdown');
    store.actions.resetForRecording();
    store.actions.setRecordedProjectIdentity({ projectName: 'Other', projectId: 'proj_9', projectPath: '/v/New/project.tavletproj' });
    store.actions.restoreProject(snapshot);
    store.actions.setRecordingPhase('idle');
    expect(store.getState()).toMatchObject({
      projectPath: '/v/Session_A/project.tavletproj',
      projectId: 'proj_7',
      projectName: 'Demo',
      createdAt: '2026-01-01T00:00:00.000Z',
      cuts: before.cuts,
      undoStack: before.undoStack,
      scenes: before.scenes,
    });
    store.actions.undo();
    expect(store.getState().cuts).toEqual([]);
    await store.actions.save();
    expect(deps.commands.saveProjectData.mock.calls.at(-1)![0]).toBe('/v/Session_A/project.tavletproj');
  });


  it('puts the open project back, unsaved edits and their autosave included', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    store.actions.setCanvas({ padding: 7 });
    const snapshot = store.actions.captureProject();
    store.actions.resetForRecording();
    await vi.advanceTimersByTimeAsync(2000);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
    store.actions.restoreProject(snapshot);
    expect(store.getState().scenes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1500);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);
    expect(store.getState().saveStatus).toBe('saved');
  });
});

describe('while a recording is prepared, runs or is finished', () => {
  it.each(['preparing', 'countdown', 'recording', 'processing'] as const)(
    'in %s nothing starts, opens or replaces a project',
    async (phase) => {
      const deps = fakeDeps({ openDialog: vi.fn(async () => '/v/Other/project.tavletproj') });
      const store = createEditorStore(deps, openProjectState());
      store.actions.setRecordingPhase(phase);
      store.actions.requestOpenFile();
      store.actions.requestNewProject();
      store.actions.requestRecord();
      store.actions.requestOpenLibraryEntry({ path: '/v/Other/project.tavletproj' });
      store.actions.toggleDialog('projectsLibrary');
      store.actions.createNewProject('Fresh', '', false);
      await store.actions.openProjectFile();
      expect(await store.actions.loadProject('/v/Other/project.tavletproj')).toBe(false);
      await vi.advanceTimersByTimeAsync(100);
      const s = store.getState();
      expect(deps.openDialog).not.toHaveBeenCalled();
      expect(deps.commands.loadProjectData).not.toHaveBeenCalled();
      expect(s.dialogs).toMatchObject({ projectsLibrary: false, newProject: false, saveChanges: false, recordingSetup: false });
      expect(s).toMatchObject({ projectName: 'Demo', projectPath: '/v/Session_A/project.tavletproj' });
    },
  );

  it('the same actions work again once the recording is idle', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    store.actions.setRecordingPhase('recording');
    store.actions.toggleDialog('projectsLibrary');
    store.actions.setRecordingPhase('idle');
    store.actions.toggleDialog('projectsLibrary');
    expect(store.getState().dialogs.projectsLibrary).toBe(true);
  });

  it('asks the close interceptor first; a close it does not take runs the save-changes guard', () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    store.actions.setCanvas({ padding: 3 });
    let take = true;
    const interceptor = vi.fn(() => take);
    store.actions.setCloseInterceptor(interceptor);
    store.actions.requestClose();
    expect(store.getState().dialogs.saveChanges).toBe(false);
    take = false;
    store.actions.requestClose();
    expect(interceptor).toHaveBeenCalledTimes(2);
    expect(store.getState().dialogs.saveChanges).toBe(true);
  });
});

describe('undo', () => {
  it('gives a 60-move drag one undo stop that restores the state before the drag', () => {
    const before = [kf(1, 1000)];
    const store = createEditorStore(fakeDeps(), openProjectState({ keyframes: before }));
    store.actions.beginGesture();
    for (let i = 1; i <= 60; i++) store.actions.setKeyframes([kf(1, 1000 + i * 10)]);
    store.actions.commitGesture();
    expect(store.getState().undoStack).toHaveLength(1);
    store.actions.undo();
    expect(store.getState().keyframes).toBe(before);
    expect(store.getState().undoStack).toHaveLength(0);
  });

  it('adds no undo stop for a gesture that changed nothing', () => {
    const store = createEditorStore(fakeDeps(), openProjectState());
    store.actions.beginGesture();
    store.actions.commitGesture();
    expect(store.getState().undoStack).toHaveLength(0);
  });

  it('keeps 50 of 60 single edits; 50 undos reach the state before the eleventh; a 51st does nothing', () => {
    const store = createEditorStore(fakeDeps(), openProjectState({ cuts: [] }));
    for (let i = 1; i <= 60; i++) store.actions.setCuts([{ id: `c${i}`, startMs: i, endMs: i + 1, cutType: 'manual' }]);
    expect(store.getState().undoStack).toHaveLength(50);
    for (let i = 0; i < 50; i++) store.actions.undo();
    expect(store.getState().cuts).toEqual([{ id: 'c10', startMs: 10, endMs: 11, cutType: 'manual' }]);
    store.actions.undo();
    expect(store.getState().cuts[0].id).toBe('c10');
  });

  it.each([
    ['a new project', (s: ReturnType<typeof createEditorStore>) => s.actions.createNewProject('New', '', false)],
    ['a new recording', (s: ReturnType<typeof createEditorStore>) => s.actions.resetForRecording()],
  ])('starts empty after %s', (_name, act) => {
    const store = createEditorStore(fakeDeps(), openProjectState());
    store.actions.setCuts([{ id: 'a', startMs: 0, endMs: 5, cutType: 'manual' }]);
    act(store);
    expect(store.getState().undoStack).toEqual([]);
  });
});

describe('redo', () => {
  const dragTo = (store: ReturnType<typeof createEditorStore>, times: number[]) => {
    store.actions.beginGesture();
    for (const t of times) store.actions.setKeyframes([kf(1, t)]);
    store.actions.commitGesture();
  };

  it('re-applies each undone gesture in one step, newest undone first', () => {
    const store = createEditorStore(fakeDeps(), openProjectState({ keyframes: [kf(1, 0)] }));
    dragTo(store, [10, 20, 30]);
    store.actions.setCuts([{ id: 'a', startMs: 0, endMs: 5, cutType: 'manual' }]);
    store.actions.undo();
    store.actions.undo();
    expect(store.getState()).toMatchObject({ keyframes: [kf(1, 0)], cuts: [] });

    store.actions.redo();
    expect(store.getState()).toMatchObject({ keyframes: [kf(1, 30)], cuts: [] });
    store.actions.redo();
    expect(store.getState().cuts.map((c) => c.id)).toEqual(['a']);
    const done = store.getState();
    store.actions.redo();
    expect(store.getState()).toBe(done);
    // Redone steps can be undone again, one by one.
    store.actions.undo();
    expect(store.getState()).toMatchObject({ keyframes: [kf(1, 30)], cuts: [] });
    expect(store.getState().saveStatus).toBe('unsaved');
  });

  it.each([
    ['a timeline edit', (s: ReturnType<typeof createEditorStore>) => s.actions.setTrimRange({ inTimeMs: 100, outTimeMs: 900 })],
    ['a drag that moved something', (s: ReturnType<typeof createEditorStore>) => dragTo(s, [50])],
    ['a keyframe clicked on the preview', (s: ReturnType<typeof createEditorStore>) => s.actions.addKeyframeAt(0.2, 0.3)],
    ['another project', (s: ReturnType<typeof createEditorStore>) => s.actions.createNewProject('New', '', false)],
  ])('is cleared by %s', (_name, act) => {
    const store = createEditorStore(fakeDeps(), openProjectState({ keyframes: [kf(1, 0)] }));
    dragTo(store, [10]);
    store.actions.undo();
    act(store);
    const before = store.getState();
    store.actions.redo();
    expect(store.getState()).toBe(before);
    expect(before.redoStack).toEqual([]);
  });

  it('survives a press that moved nothing and look changes', () => {
    const store = createEditorStore(fakeDeps(), openProjectState({ keyframes: [kf(1, 0)] }));
    dragTo(store, [10]);
    store.actions.undo();
    store.actions.beginGesture();
    store.actions.commitGesture();
    store.actions.setCanvas({ padding: 4 });
    store.actions.redo();
    expect(store.getState().keyframes).toEqual([kf(1, 10)]);
  });
});

describe('the paused position after a cut', () => {
  it.each([
    ['inside the new cut moves to its end', 4600, false, 6000, 6000],
    ['on the cut start moves to its end', 4000, false, 6000, 6000],
    ['outside the cut stays', 3000, false, 3000, null],
    ['while playing the clock skips it itself', 4600, true, 4600, null],
  ])('%s', (_name, at, isPlaying, position, seek) => {
    const store = createEditorStore(fakeDeps(), openProjectState({ currentTimeMs: at, isPlaying }));
    store.actions.setCuts([{ id: 'c', startMs: 4000, endMs: 6000, cutType: 'manual' }]);
    expect(store.getState()).toMatchObject({ currentTimeMs: position, seekTimeMs: seek });
  });
});

describe('opening a project', () => {
  const document = {
    id: 'proj_9',
    name: 'Other',
    createdAt: '2025-01-01T00:00:00.000Z',
    sessionDir: '/v/B',
    scenes: [{ id: 's', sessionDir: '/v/B', videoSrc: '/v/B/muxed_screen.mp4', audioSrc: '/v/B/mic_track.wav', webcamSrc: '/v/B/raw_webcam.mp4', durationMs: 8000 }],
    keyframes: [kf(5, 100)],
    cuts: [],
    trimRange: { inTimeMs: 0, outTimeMs: 6000 },
  };

  it.each([
    ['a readable video says nothing more', 8, false],
    ['a video that cannot be read (cut off, damaged) is said in the page', 0, true],
  ])('%s', async (_name, secs, warned) => {
    const deps = fakeDeps();
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/B/project.tavletproj', data: document });
    deps.getVideoDuration.mockResolvedValue(secs);
    const store = createEditorStore(deps, openProjectState());
    expect(await store.actions.loadProject('/v/B/project.tavletproj')).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    const unreadable = [
      'The video of this session cannot be read; it may be incomplete or damaged: /v/B/muxed_screen.mp4',
      { id: 'unreadable-video' },
    ];
    if (warned) expect(deps.notify.error).toHaveBeenCalledWith(...unreadable);
    else expect(deps.notify.error).not.toHaveBeenCalled();
    expect(deps.notify.success).toHaveBeenCalledWith('Project "Other" opened!', { id: expect.stringMatching(/^load-proj-/) });
  });

  it('applies the document as the saved state and writes nothing', async () => {
    const deps = fakeDeps();
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/B/project.tavletproj', data: document });
    deps.fileExists.mockImplementation(async (path: string) => !path.endsWith('raw_webcam.mp4'));
    const store = createEditorStore(deps, openProjectState());
    store.actions.setCuts([{ id: 'a', startMs: 0, endMs: 5, cutType: 'manual' }]);
    expect(await store.actions.loadProject('/v/B/project.tavletproj')).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({
      projectId: 'proj_9',
      projectName: 'Other',
      projectPath: '/v/B/project.tavletproj',
      createdAt: '2025-01-01T00:00:00.000Z',
      saveStatus: 'saved',
      mode: 'edit',
      undoStack: [],
      trimRange: { inTimeMs: 0, outTimeMs: 6000 },
      customOutputDir: '/v',
    });
    expect(store.getState().scenes[0].webcamSrc).toBe('');
    expect(deps.stored.get('tv_custom_output_dir')).toBe('/v');
  });

  it.each([
    ['plays the mixed video made after it was last written', true, '/v/B/muxed_screen.mp4'],
    ['keeps the screen video while there is no mixed one', false, '/v/B/raw_screen.mp4'],
  ])('a document stored with the screen video alone %s', async (_name, mixed, shown) => {
    const deps = fakeDeps();
    const stored = { ...document, scenes: [{ ...document.scenes[0], videoSrc: '/v/B/raw_screen.mp4' }] };
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/B/project.tavletproj', data: stored });
    deps.fileExists.mockImplementation(async (path: string) => mixed || !path.endsWith('muxed_screen.mp4'));
    const store = createEditorStore(deps, openProjectState());
    expect(await store.actions.loadProject('/v/B/project.tavletproj')).toBe(true);
    expect(mediaPath(store.getState().scenes[0].videoSrc)).toBe(shown);
  });

  it('opens at the in point, past a cut that starts there, and the preview is sent there', async () => {
    const deps = fakeDeps();
    const trimmed = { ...document, trimRange: { inTimeMs: 2000, outTimeMs: 6000 }, cuts: [{ id: 'c', startMs: 1500, endMs: 2500, cutType: 'manual' }] };
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/B/project.tavletproj', data: trimmed });
    const store = createEditorStore(deps, openProjectState({ currentTimeMs: 7000 }));
    expect(await store.actions.loadProject('/v/B/project.tavletproj')).toBe(true);
    expect(store.getState()).toMatchObject({ currentTimeMs: 2500, seekTimeMs: 2500 });
  });

  it('reads the tracking events of each scene folder onto the project time axis', async () => {
    const deps = fakeDeps();
    deps.commands.loadProjectData.mockResolvedValue({
      path: '/v/A/project.tavletproj',
      data: { scenes: [{ sessionDir: '/v/A', durationMs: 4000 }, { sessionDir: '/v/B', durationMs: 6000 }] },
    });
    const at = (t: number) => ({ timestamp_ms: t, event_type: { type: 'click' } });
    deps.commands.getTrackingEvents.mockImplementation((async (dir?: string) =>
      dir === '/v/A' ? [at(3000), at(500)] : dir === '/v/B' ? [at(100)] : Promise.reject('unreadable')) as never);
    const store = createEditorStore(deps);
    await store.actions.loadProject('/v/A/project.tavletproj');
    expect(store.getState().trackingEvents.map((e) => e.timestamp_ms)).toEqual([500, 3000, 4100]);
  });

  it('asks for the document folder\'s events while the document is read, once, and another folder\'s once it is named', async () => {
    const deps = fakeDeps();
    const answer = deferred<unknown>();
    deps.commands.loadProjectData.mockImplementation((() => answer.promise) as never);
    const at = (t: number) => ({ timestamp_ms: t, event_type: { type: 'click' } });
    deps.commands.getTrackingEvents.mockImplementation((async (dir?: string) => (dir === '/v/A' ? [at(10)] : [at(20)])) as never);
    const store = createEditorStore(deps);
    const opened = store.actions.loadProject('/v/A/project.tavletproj');
    await vi.advanceTimersByTimeAsync(0);
    const asked = () => deps.commands.getTrackingEvents.mock.calls.map((call) => call[0]);
    expect(asked()).toEqual(['/v/A']);
    answer.resolve({
      path: '/v/A/project.tavletproj',
      data: { scenes: [{ sessionDir: '/v/A/', durationMs: 1000 }, { sessionDir: '/v/Moved', durationMs: 1000 }] },
    });
    expect(await opened).toBe(true);
    expect(asked()).toEqual(['/v/A', '/v/Moved']);
    expect(store.getState().trackingEvents.map((e) => e.timestamp_ms)).toEqual([10, 1020]);
  });

  it('takes a document\'s own events only when its folders have none, and then keeps them in it', async () => {
    const at = (t: number) => ({ timestamp_ms: t, event_type: { type: 'click' } });
    const legacy = { scenes: [{ sessionDir: '/v/A', durationMs: 4000 }], trackingEvents: [at(900), at(100)] };
    for (const [folderEvents, expected, kept] of [
      [[at(50)], [50], undefined],
      [[], [100, 900], [100, 900]],
    ] as const) {
      const deps = fakeDeps();
      deps.commands.loadProjectData.mockResolvedValue({ path: '/v/A/project.tavletproj', data: legacy });
      deps.commands.getTrackingEvents.mockResolvedValue(folderEvents as never);
      const store = createEditorStore(deps);
      await store.actions.loadProject('/v/A/project.tavletproj');
      expect(store.getState().trackingEvents.map((e) => e.timestamp_ms)).toEqual(expected);
      store.actions.setCanvas({ padding: 2 });
      await vi.advanceTimersByTimeAsync(1500);
      expect(savedDoc(deps).trackingEvents?.map((e: { timestamp_ms: number }) => e.timestamp_ms)).toEqual(kept);
    }
  });

  it('of two quick opens the last one asked for wins, whichever answers first', async () => {
    for (const firstAnswersFirst of [true, false]) {
      const deps = fakeDeps();
      const answers = { '/v/A/project.tavletproj': deferred<unknown>(), '/v/B/project.tavletproj': deferred<unknown>() };
      deps.commands.loadProjectData.mockImplementation(((path: keyof typeof answers) => answers[path].promise) as never);
      const store = createEditorStore(deps, openProjectState({ projectNameField: 'typed for a recording' }));
      const first = store.actions.loadProject('/v/A/project.tavletproj');
      const second = store.actions.loadProject('/v/B/project.tavletproj');
      const answer = (name: 'A' | 'B') =>
        answers[`/v/${name}/project.tavletproj`].resolve({ path: `/v/${name}/project.tavletproj`, data: { name, scenes: [{ sessionDir: `/v/${name}`, durationMs: 1000 }] } });
      answer(firstAnswersFirst ? 'A' : 'B');
      await vi.advanceTimersByTimeAsync(0);
      answer(firstAnswersFirst ? 'B' : 'A');
      expect(await Promise.all([first, second])).toEqual([false, true]);
      expect(store.getState()).toMatchObject({ projectName: 'B', projectPath: '/v/B/project.tavletproj', projectNameField: 'B' });
    }
  });

  it('gives each open a message of its own and takes the last one\'s away', async () => {
    // A message taken over from the last open would keep that one's clock,
    // and the new "opened!" could close the moment it is shown.
    const deps = fakeDeps();
    deps.commands.loadProjectData.mockImplementation((async (path: string) => ({ path, data: document })) as never);
    const store = createEditorStore(deps);
    expect(await store.actions.loadProject('/v/A/project.tavletproj')).toBe(true);
    expect(await store.actions.loadProject('/v/B/project.tavletproj')).toBe(true);
    const ids = deps.notify.success.mock.calls.map(([, options]) => (options as { id: string }).id);
    expect(ids).toHaveLength(2);
    expect(ids[0]).not.toBe(ids[1]);
    expect(deps.notify.loading.mock.calls.map(([, options]) => (options as { id: string }).id)).toEqual(ids);
    expect(deps.notify.dismiss).toHaveBeenCalledWith(ids[0]);
    expect(deps.notify.dismiss).not.toHaveBeenCalledWith(ids[1]);
  });

  it('starts the preview\'s videos while the events are still read, the very addresses the scenes get', async () => {
    const deps = fakeDeps();
    const events = deferred<never[]>();
    deps.commands.loadProjectData.mockResolvedValue({ path: '/v/B/project.tavletproj', data: document });
    deps.commands.getTrackingEvents.mockImplementation((() => events.promise) as never);
    const store = createEditorStore(deps);
    const opened = store.actions.loadProject('/v/B/project.tavletproj');
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.preloadVideos).toHaveBeenCalledTimes(1);
    events.resolve([]);
    expect(await opened).toBe(true);
    expect(deps.preloadVideos.mock.calls).toEqual([[store.getState().scenes.map((scene) => scene.videoSrc)]]);
    expect(deps.preloadVideos.mock.calls[0][0][0]).toMatch(/muxed_screen\.mp4/);
  });

  it('leaves the videos to the newest open: an overtaken one starts none, a failed one drops its own', async () => {
    const deps = fakeDeps();
    const answers = { '/v/A/project.tavletproj': deferred<unknown>(), '/v/B/project.tavletproj': deferred<unknown>() };
    deps.commands.loadProjectData.mockImplementation(((path: keyof typeof answers) => answers[path].promise) as never);
    const store = createEditorStore(deps);
    const first = store.actions.loadProject('/v/A/project.tavletproj');
    const second = store.actions.loadProject('/v/B/project.tavletproj');
    answers['/v/A/project.tavletproj'].resolve({ path: '/v/A/project.tavletproj', data: { ...document, scenes: [{ ...document.scenes[0], sessionDir: '/v/A', videoSrc: '/v/A/muxed_screen.mp4' }] } });
    expect(await first).toBe(false);
    expect(deps.preloadVideos).not.toHaveBeenCalled();
    answers['/v/B/project.tavletproj'].reject('Project file not found at \'/v/B/project.tavletproj\'');
    expect(await second).toBe(false);
    expect(deps.preloadVideos.mock.calls).toEqual([[[]]]);
  });

  it('joins an hour of 60 Hz moves from each of two scenes', async () => {
    // More events than a spread call may pass as arguments.
    const hour = Array.from({ length: 217_508 }, (_, i) => ({ timestamp_ms: Math.floor(i * 16.55), event_type: { type: 'mouse_move', x: i % 1920, y: 5 } }));
    const deps = fakeDeps();
    deps.commands.loadProjectData.mockResolvedValue({
      path: '/v/A/project.tavletproj',
      data: { scenes: [{ sessionDir: '/v/A', durationMs: 3_600_000 }, { sessionDir: '/v/B', durationMs: 3_600_000 }] },
    });
    deps.commands.getTrackingEvents.mockResolvedValue(hour as never);
    const store = createEditorStore(deps);
    expect(await store.actions.loadProject('/v/A/project.tavletproj')).toBe(true);
    const events = store.getState().trackingEvents;
    expect(events).toHaveLength(2 * hour.length);
    expect([events[0].timestamp_ms, events[hour.length].timestamp_ms]).toEqual([0, 3_600_000]);
  });

  it('opens a listed session without a document through its folder, where the native side writes the default', async () => {
    const deps = fakeDeps();
    deps.commands.loadProjectData.mockImplementation((async (path: string) =>
      path === '/v/B' ? { path: '/v/B/project.tavletproj', data: document } : Promise.reject(`Project file not found at '${path}'`)) as never);
    const store = createEditorStore(deps);
    expect(await store.actions.loadProject('/v/B/project.tavletproj')).toBe(true);
    expect(deps.commands.loadProjectData.mock.calls.map((call) => call[0])).toEqual(['/v/B/project.tavletproj', '/v/B']);
    expect(store.getState()).toMatchObject({ projectName: 'Other', projectPath: '/v/B/project.tavletproj', mode: 'edit' });
  });

  it.each([
    ['the native side refuses', () => Promise.reject('Project file not found at \'/x\''), 'an error message'],
    ['the file is not a project document', () => Promise.resolve({ path: '/x', data: [1, 2] }), 'the damaged document told'],
  ])('keeps the open project untouched when %s (%s)', async (_name, answer, told) => {
    const deps = fakeDeps();
    deps.commands.loadProjectData.mockImplementation(answer as never);
    const before = openProjectState({ keyframes: [kf(1, 0)] });
    const store = createEditorStore(deps, before);
    expect(await store.actions.loadProject('/x')).toBe(false);
    expect({ ...store.getState(), damagedDocument: null }).toEqual(before);
    if (told === 'an error message') {
      expect(deps.notify.error).toHaveBeenCalledWith(expect.stringMatching(/^Could not open project: /), { id: expect.stringMatching(/^load-proj-/) });
    } else {
      expect(store.getState().damagedDocument?.reason).toMatch(/does not hold a Tavlet project/);
    }
    await vi.advanceTimersByTimeAsync(5000);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
  });
});

describe('opening a recorded session', () => {
  const clicks = [
    { timestamp_ms: 3000, event_type: { type: 'click', action: 'press', button: 'left', x_ratio: 0.3, y_ratio: 0.3 } },
    { timestamp_ms: 9000, event_type: { type: 'click', action: 'press', button: 'left', x_ratio: 0.7, y_ratio: 0.7 } },
  ];

  it('makes the only scene with zoom keyframes from the clicks and writes its first document', async () => {
    const deps = fakeDeps();
    deps.commands.getTrackingEvents.mockResolvedValue(clicks as never);
    deps.getVideoDuration.mockResolvedValue(12.5);
    deps.fileExists.mockImplementation(async (path: string) => path.endsWith('mic_track.wav'));
    const store = createEditorStore(deps, openProjectState());
    store.actions.resetForRecording();
    await store.actions.openFinishedRecording('/v/Rec_1', '/v/Rec_1/muxed_screen.mp4');
    const s = store.getState();
    expect(s.scenes).toHaveLength(1);
    expect(s.scenes[0]).toMatchObject({ sessionDir: '/v/Rec_1', durationMs: 12500, webcamSrc: '' });
    expect(s.scenes[0].audioSrc).toMatch(/mic_track\.wav\?t=\d+$/);
    expect(s.keyframes.map((k) => k.timeMs)).toEqual([2000, 8000]);
    expect(s).toMatchObject({ trimRange: { inTimeMs: 0, outTimeMs: 12500 }, projectName: 'Rec_1', mode: 'edit' });
    await vi.advanceTimersByTimeAsync(1500);
    expect(deps.commands.saveProjectData).toHaveBeenCalledTimes(1);
    expect(deps.commands.saveProjectData.mock.calls[0][0]).toBe('/v/Rec_1/project.tavletproj');
    expect(store.getState().trackingEvents).toHaveLength(2);
    expect(savedDoc(deps).trackingEvents).toBeUndefined();
    expect(savedDoc(deps).scenes[0].events).toBeUndefined();
    expect(store.getState().saveStatus).toBe('saved');
    expect(deps.notify.error).not.toHaveBeenCalled();
  });

  it('without sound files names none; without clicks or length gets the fallback zooms', async () => {
    const deps = fakeDeps();
    deps.fileExists.mockResolvedValue(false);
    const store = createEditorStore(deps);
    await store.actions.loadRecordedSession('/v/Rec_2');
    const s = store.getState();
    expect(s.scenes[0]).toMatchObject({ audioSrc: '', webcamSrc: '', durationMs: 60000 });
    expect(s.scenes[0].videoSrc).toMatch(/raw_screen\.mp4\?t=/);
    expect(s.keyframes.map((k) => k.timeMs)).toEqual([12000, 33000, 48000]);
    // The video could not be measured (missing, cut off or damaged): the page says so.
    expect(deps.notify.error).toHaveBeenCalledWith(
      'The video of this session cannot be read; it may be incomplete or damaged: /v/Rec_2/raw_screen.mp4',
      { id: 'unreadable-video' },
    );
  });

  it('from the library before its first save gets the zooms it gets right after recording, and writes them', async () => {
    // The default document the native side writes for a session that has none: no keyframes.
    const fresh = (created: boolean) => ({
      path: '/v/Rec_1/project.tavletproj',
      created,
      data: { name: 'Rec_1', scenes: [{ sessionDir: '/v/Rec_1', videoSrc: '/v/Rec_1/raw_screen.mp4', durationMs: 12500 }], keyframes: [], cuts: [] },
    });
    const times = (keyframes: Keyframe[]) => keyframes.map(({ timeMs, durationMs, zoomScale, focalXRatio, focalYRatio }) => ({ timeMs, durationMs, zoomScale, focalXRatio, focalYRatio }));
    for (const events of [clicks, []]) {
      const recorded = fakeDeps();
      recorded.commands.getTrackingEvents.mockResolvedValue(events as never);
      recorded.getVideoDuration.mockResolvedValue(12.5);
      const afterRecording = createEditorStore(recorded);
      await afterRecording.actions.loadRecordedSession('/v/Rec_1');

      const deps = fakeDeps();
      deps.commands.getTrackingEvents.mockResolvedValue(events as never);
      deps.commands.loadProjectData.mockResolvedValue(fresh(true) as never);
      const store = createEditorStore(deps);
      expect(await store.actions.loadProject('/v/Rec_1/project.tavletproj')).toBe(true);
      expect(times(store.getState().keyframes)).toEqual(times(afterRecording.getState().keyframes));
      expect(store.getState().keyframes.length).toBeGreaterThan(0);
      await vi.advanceTimersByTimeAsync(1500);
      expect(times(savedDoc(deps).keyframes)).toEqual(times(store.getState().keyframes));
      expect(store.getState().saveStatus).toBe('saved');
    }

    // A document that was there keeps the keyframes it has, none included, and is not rewritten.
    const deps = fakeDeps();
    deps.commands.getTrackingEvents.mockResolvedValue(clicks as never);
    deps.commands.loadProjectData.mockResolvedValue(fresh(false) as never);
    const store = createEditorStore(deps);
    expect(await store.actions.loadProject('/v/Rec_1/project.tavletproj')).toBe(true);
    expect(store.getState().keyframes).toEqual([]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(deps.commands.saveProjectData).not.toHaveBeenCalled();
  });

  it.each<[string, () => Promise<unknown>, number]>([
    ['the last event’s time', async () => clicks, 9000],
    ['a minute when the events cannot be read either', async () => Promise.reject(new Error('unreadable')), 60000],
  ])('with a video whose length cannot be probed, takes %s as the length', async (_name, events, durationMs) => {
    const deps = fakeDeps();
    deps.commands.getTrackingEvents.mockImplementation(events as never);
    const store = createEditorStore(deps);
    await store.actions.loadRecordedSession('/v/Rec_3');
    expect(store.getState().scenes[0]).toMatchObject({ sessionDir: '/v/Rec_3', durationMs });
  });
  it('starts the session\'s video while its events are still read', async () => {
    const deps = fakeDeps();
    const events = deferred<never[]>();
    deps.commands.getTrackingEvents.mockImplementation((() => events.promise) as never);
    deps.getVideoDuration.mockResolvedValue(12.5);
    const store = createEditorStore(deps, openProjectState());
    const opened = store.actions.openFinishedRecording('/v/Rec_1', '/v/Rec_1/muxed_screen.mp4');
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.preloadVideos).toHaveBeenCalledTimes(1);
    events.resolve([]);
    await opened;
    expect(deps.preloadVideos.mock.calls).toEqual([[[store.getState().scenes[0].videoSrc]]]);
  });
  it('starts a finished recording\'s named video before its length is probed, and drops it when the session cannot be made', async () => {
    const deps = fakeDeps();
    const length = deferred<number>();
    deps.getVideoDuration.mockImplementation((() => length.promise) as never);
    const store = createEditorStore(deps, openProjectState());
    const opened = store.actions.openFinishedRecording('/v/Rec_1', '/v/Rec_1/raw_screen.mp4');
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.preloadVideos.mock.calls).toEqual([[[expect.stringMatching(/Rec_1%2Fraw_screen\.mp4\?t=/)]]]);
    length.resolve(12.5);
    await opened;
    expect(deps.preloadVideos.mock.calls).toEqual([[[store.getState().scenes[0].videoSrc]]]);

    const failing = fakeDeps();
    failing.getVideoDuration.mockRejectedValue(new Error('gone'));
    const second = createEditorStore(failing, openProjectState());
    await second.actions.openFinishedRecording('/v/Rec_2', '/v/Rec_2/raw_screen.mp4');
    expect(failing.preloadVideos.mock.calls).toEqual([[[expect.stringMatching(/Rec_2%2Fraw_screen/)]], [[]]]);
  });
});

describe('growing the open session', () => {
  // The screen recording is 10 s before the join and 17.2 s after it.
  const grown = (deps: ReturnType<typeof fakeDeps>) => {
    deps.getVideoDuration.mockResolvedValueOnce(10).mockResolvedValue(17.2);
    deps.fileExists.mockImplementation(async (path: string) => path.endsWith('mic_track.wav'));
    deps.commands.getTrackingEvents.mockResolvedValue([
      { timestamp_ms: 3000, event_type: { type: 'click', action: 'press', x_ratio: 0.3, y_ratio: 0.3 } },
      { timestamp_ms: 13000, event_type: { type: 'click', action: 'press', x_ratio: 0.7, y_ratio: 0.7 } },
    ] as never);
  };
  const earlierStep = { cuts: [], keyframes: [], trimRange: { inTimeMs: 0, outTimeMs: 10000 } };
  const edited = (overrides: Partial<EditorState> = {}) =>
    openProjectState({
      projectId: 'proj_1',
      keyframes: [{ ...kf(1, 500), zoomScale: 2.5 }],
      cuts: [{ id: 'c', startMs: 4000, endMs: 9000, cutType: 'manual' }],
      trimRange: { inTimeMs: 2000, outTimeMs: 10000 },
      undoStack: [earlierStep],
      ...overrides,
    });

  it('imports a chosen video onto the session, keeping every edit; the append is no undo step', async () => {
    const deps = fakeDeps();
    grown(deps);
    deps.openDialog.mockResolvedValue('/home/u/clip.mov');
    deps.commands.appendImportedVideo.mockResolvedValue(17.2);
    const store = createEditorStore(deps, edited());
    await store.actions.importVideo();

    // Said before anything starts: the warning comes before the file dialog.
    expect(deps.notify.warning).toHaveBeenCalledWith('Appending cannot be undone', { id: 'append-warning' });
    expect(deps.notify.warning.mock.invocationCallOrder[0]).toBeLessThan(deps.openDialog.mock.invocationCallOrder[0]);
    expect(deps.openDialog).toHaveBeenCalledWith({
      title: 'Import Video',
      filters: [{ name: 'Video', extensions: ['mp4', 'mov', 'webm', 'mkv', 'avi'] }],
      directory: false,
      multiple: false,
    });
    expect(deps.getVideoDuration.mock.calls[0][0]).toBe('/v/Session_A/raw_screen.mp4');
    expect(deps.commands.appendImportedVideo).toHaveBeenCalledWith('/v/Session_A', '/home/u/clip.mov');
    const s = store.getState();
    expect(s.scenes).toHaveLength(1);
    expect(s.scenes[0]).toMatchObject({
      sessionDir: '/v/Session_A',
      type: 'import',
      durationMs: 17200,
      importedRanges: [{ startMs: 10000, endMs: 17200 }],
    });
    expect(mediaPath(s.scenes[0].videoSrc)).toBe('/v/Session_A/raw_screen.mp4');
    expect(s).toMatchObject({
      projectId: 'proj_1',
      projectName: 'Demo',
      projectPath: '/v/Session_A/project.tavletproj',
      // The cut, the in point and the zoom stay; the out point stood at the end and follows it; no zooms for the clip.
      keyframes: [{ id: 1, timeMs: 500, zoomScale: 2.5 }],
      cuts: [{ id: 'c', startMs: 4000, endMs: 9000 }],
      trimRange: { inTimeMs: 2000, outTimeMs: 17200 },
      appStatus: { duration_secs: 18 },
      saveStatus: 'unsaved',
    });
    expect(s.keyframes).toHaveLength(1);
    expect(deps.notify.loading).toHaveBeenCalledWith('Importing and converting video (this may take a few seconds)...', { id: 'import-video' });
    expect(deps.notify.dismiss).toHaveBeenCalledWith('import-video');
    expect(deps.notify.success).toHaveBeenCalledWith('Video imported successfully!');

    // One undo takes back the step before the append, read with the grown media: the out point at the new end.
    store.actions.undo();
    expect(store.getState()).toMatchObject({ keyframes: [], cuts: [], trimRange: { inTimeMs: 0, outTimeMs: 17200 }, undoStack: [] });
    expect(store.getState().scenes[0].durationMs).toBe(17200);
    store.actions.redo();
    expect(store.getState()).toMatchObject({ cuts: [{ id: 'c' }], trimRange: { inTimeMs: 2000, outTimeMs: 17200 } });
    await vi.advanceTimersByTimeAsync(1500);
    expect(deps.commands.saveProjectData.mock.calls.at(-1)?.[0]).toBe('/v/Session_A/project.tavletproj');
    const doc = savedDoc(deps, deps.commands.saveProjectData.mock.calls.length - 1);
    expect(doc.id).toBe('proj_1');
    expect(doc.scenes[0].importedRanges).toEqual([{ startMs: 10000, endMs: 17200 }]);
  });

  it.each([
    ['a cancelled file dialog', null, null],
    ['a failed join', '/home/u/broken.mp4', 'Failed to concatenate imported video via FFmpeg.'],
  ])('%s leaves the project as it was', async (_name, chosen, failure) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const deps = fakeDeps();
    deps.openDialog.mockResolvedValue(chosen);
    deps.commands.appendImportedVideo.mockRejectedValue(failure);
    const before = edited();
    const store = createEditorStore(deps, before);
    await store.actions.importVideo();
    expect(store.getState()).toBe(before);
    if (failure) {
      expect(deps.notify.dismiss).toHaveBeenCalledWith('import-video');
      expect(deps.notify.error).toHaveBeenCalledWith(`Failed to import video: ${failure}`);
    } else {
      expect(deps.commands.appendImportedVideo).not.toHaveBeenCalled();
    }
  });

  it('joins a second take: the edits and imported clips stay, the take brings the zooms of its own clicks', async () => {
    const deps = fakeDeps();
    grown(deps);
    const imported = { ...testScene(), importedRanges: [{ startMs: 6000, endMs: 10000 }] };
    const store = createEditorStore(deps, edited({ scenes: [imported], trimRange: { inTimeMs: 2000, outTimeMs: 8000 } }));
    await store.actions.appendRecordedSession('/v/Session_A', '/v/Session_B');
    expect(deps.commands.appendRecordedSession).toHaveBeenCalledWith('/v/Session_A', '/v/Session_B');
    const s = store.getState();
    expect(s).toMatchObject({
      projectId: 'proj_1',
      projectPath: '/v/Session_A/project.tavletproj',
      // The click at 13 s is the take's (joined at 10 s); the one at 3 s is the project's own, which has its zooms.
      keyframes: [{ id: 1, timeMs: 500 }, { timeMs: 12000 }],
      cuts: [{ id: 'c' }],
      // An out point the user set stays where it was.
      trimRange: { inTimeMs: 2000, outTimeMs: 8000 },
      undoStack: [{ keyframes: [expect.objectContaining({ timeMs: 12000 })], trimRange: { outTimeMs: 17200 } }],
    });
    expect(s.scenes[0]).toMatchObject({
      sessionDir: '/v/Session_A',
      type: 'record',
      durationMs: 17200,
      importedRanges: [{ startMs: 6000, endMs: 10000 }],
    });

    deps.commands.appendRecordedSession.mockRejectedValue('Target or source session directory does not exist.');
    await expect(store.actions.appendRecordedSession('/v/Session_A', '/v/Gone')).rejects.toBe(
      'Target or source session directory does not exist.',
    );
  });
});

describe('preview callbacks', () => {
  it('adds a canvas keyframe at the preview clock while playing', () => {
    const store = createEditorStore(fakeDeps(), openProjectState({ isPlaying: true, currentTimeMs: 0 }));
    const stop = store.attach();
    dispatchWindowEvent('player-time-update', { timeMs: 7000 });
    store.actions.addKeyframeAt(0.5, 0.5);
    expect(store.getState().keyframes.map((k) => k.timeMs)).toEqual([4000]);
    expect(store.getState().undoStack).toEqual([]);
    stop();
  });

  it.each([
    ['a pause', (s: ReturnType<typeof createEditorStore>) => s.actions.togglePlay()],
    ['the end of playback', (s: ReturnType<typeof createEditorStore>) => s.actions.setPlaying(false)],
  ])('takes the position where the clock stopped after %s, and aims there', (_name, stopPlaying) => {
    const store = createEditorStore(fakeDeps(), openProjectState({ currentTimeMs: 0 }));
    const stop = store.attach();
    store.actions.togglePlay();
    for (const timeMs of [100, 2500, 5000]) dispatchWindowEvent('player-time-update', { timeMs });
    expect(store.getState().currentTimeMs).toBe(0);
    stopPlaying(store);
    expect(store.getState()).toMatchObject({ isPlaying: false, currentTimeMs: 5000 });
    store.actions.addKeyframeAt(0.5, 0.5);
    expect(store.getState().keyframes.map((k) => k.timeMs)).toEqual([2000]);
    stop();
  });

  it('follows the resting clock while paused, but not before a seek was answered', () => {
    const store = createEditorStore(fakeDeps(), openProjectState({ currentTimeMs: 1000 }));
    const stop = store.attach();
    dispatchWindowEvent('player-time-update', { timeMs: 1040.4 });
    expect(store.getState().currentTimeMs).toBe(1040);
    store.actions.seek(3000);
    dispatchWindowEvent('player-time-update', { timeMs: 1040 });
    expect(store.getState().currentTimeMs).toBe(3000);
    dispatchWindowEvent('player-time-update', { timeMs: 3000 });
    dispatchWindowEvent('player-time-update', { timeMs: 3016 });
    expect(store.getState()).toMatchObject({ currentTimeMs: 3016, seekTimeMs: null });
    stop();
  });

  it('ends a seek when the preview answers it, or by itself when nothing answers', async () => {
    const store = createEditorStore(fakeDeps(), openProjectState());
    const stop = store.attach();
    store.actions.seek(4200);
    expect(store.getState()).toMatchObject({ currentTimeMs: 4200, seekTimeMs: 4200 });
    dispatchWindowEvent('player-time-update', { timeMs: 4200 });
    expect(store.getState().seekTimeMs).toBeNull();
    store.actions.seek(100);
    await vi.advanceTimersByTimeAsync(300);
    expect(store.getState().seekTimeMs).toBeNull();
    stop();
  });

  it('keeps an out point the user set while the preview plays', () => {
    const store = createEditorStore(fakeDeps(), openProjectState({ trimRange: { inTimeMs: 0, outTimeMs: 7000 }, isPlaying: true }));
    store.actions.onTimeUpdate(3, 10);
    store.actions.onTimeUpdate(10, 10);
    expect(store.getState().trimRange).toEqual({ inTimeMs: 0, outTimeMs: 7000 });
  });

  it('stores the split ratio clamped', () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    store.actions.setSplitRatio(95);
    expect([store.getState().previewSplitRatio, deps.stored.get('tavlet_preview_split')]).toEqual([80, '80']);
  });
});

describe('the save-changes guard', () => {
  it('asks on close while unsaved; Save with a cancelled file dialog keeps asking; Don\'t Save closes', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    store.actions.setCanvas({ padding: 2 });
    store.actions.requestClose();
    expect(store.getState()).toMatchObject({ pendingAction: { type: 'close' }, dialogs: { saveChanges: true } });
    expect(await store.actions.saveChangesSave()).toBe(false);
    expect(store.getState().dialogs.saveChanges).toBe(true);
    store.actions.saveChangesDontSave();
    expect(store.getState()).toMatchObject({ pendingAction: null, dialogs: { saveChanges: false } });
    expect(deps.exitApp).toHaveBeenCalledTimes(1);
  });

  it('closes at once when saved, and falls back to destroying the window when exit_app fails', async () => {
    const deps = fakeDeps({ exitApp: vi.fn(async () => Promise.reject('refused')) });
    const store = createEditorStore(deps, openProjectState());
    store.actions.requestClose();
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.exitApp).toHaveBeenCalled();
    expect(deps.destroyWindow).toHaveBeenCalled();
  });

  it('names a session\'s mixed video once it is made, even while playing, and saves it', async () => {
    const ipc = installFakeIpc();
    const deps = fakeDeps();
    const raw = { ...testScene('/v/Rec_1'), videoSrc: `${toAssetUrl('/v/Rec_1/raw_screen.mp4')}?t=1` };
    const other = { ...testScene('/v/Other'), id: 'scene2', videoSrc: `${toAssetUrl('/v/Other/raw_screen.mp4')}?t=1` };
    const store = createEditorStore(deps, openProjectState({ scenes: [raw, other], isPlaying: true }));
    const stop = store.attach();
    await vi.advanceTimersByTimeAsync(0);
    ipc.deliver('session-finished', { session_dir: '/v/Rec_1', video_path: '/v/Rec_1/muxed_screen.mp4' });
    // The preview holds its playing player until the new one is loaded; the document names the new video at once.
    expect(store.getState().isPlaying).toBe(true);
    const [first, second] = store.getState().scenes;
    expect(mediaPath(first.videoSrc)).toBe('/v/Rec_1/muxed_screen.mp4');
    expect(second).toBe(other); // another session's scene is left alone
    await vi.advanceTimersByTimeAsync(1500);
    expect(savedDoc(deps).scenes[0].videoSrc).toBe('/v/Rec_1/muxed_screen.mp4');
    // A finish without a mixed video changes nothing.
    ipc.deliver('session-finished', { session_dir: '/v/Other', video_path: '' });
    expect(store.getState().scenes[1]).toBe(other);
    stop();
  });

  it('runs the guard when the native frame asks to close, after acknowledging', async () => {
    const ipc = installFakeIpc();
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    const stop = store.attach();
    await vi.advanceTimersByTimeAsync(0);
    const acks: unknown[] = [];
    ipc.listen('close-request-received', (e) => void acks.push(e.event));
    store.actions.setCanvas({ padding: 9 });
    ipc.deliver('close-requested', null);
    expect(acks).toEqual(['close-request-received']);
    expect(store.getState().pendingAction).toEqual({ type: 'close' });
    expect(deps.exitApp).not.toHaveBeenCalled();
    stop();
  });

  it('records from an open project only after the dialog: Don\'t Save opens the setup and keeps the project until a recording is prepared', () => {
    const opened = openProjectState();
    const store = createEditorStore(fakeDeps(), opened);
    store.actions.requestRecord();
    expect(store.getState().pendingAction).toEqual({ type: 'new_project', startRecordingDirectly: true });
    store.actions.saveChangesDontSave();
    expect(store.getState()).toMatchObject({ dialogs: { recordingSetup: true } });
    // A cancelled setup must not have lost the project.
    expect(store.getState().scenes).toEqual(opened.scenes);
    expect(store.getState().projectPath).toBe(opened.projectPath);
    store.actions.resetForRecording();
    expect(store.getState()).toMatchObject({ scenes: [], keyframes: [], mode: 'record' });
  });

  it.each([
    ['the open project itself only closes the library', '/v/Session_A/project.tavletproj', null, false],
    ['another project asks first', '/v/B/project.tavletproj', { type: 'open_project_path', path: '/v/B/project.tavletproj' }, true],
  ])('opening a library entry: %s', (_name, path, pending, asks) => {
    const store = createEditorStore(fakeDeps(), openProjectState({ dialogs: { ...openProjectState().dialogs, projectsLibrary: true } }));
    store.actions.requestOpenLibraryEntry({ path });
    expect(store.getState().pendingAction).toEqual(pending);
    expect(store.getState().dialogs.saveChanges).toBe(asks);
    if (!asks) expect(store.getState().dialogs.projectsLibrary).toBe(false);
  });

  it('Save As offers the project name made safe, in the storage folder', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState({ projectName: 'My demo: v2 عربي', customOutputDir: '/v/out/' }));
    await store.actions.saveAs();
    expect(deps.saveDialog).toHaveBeenCalledWith({
      filters: [{ name: 'Tavlet Project', extensions: ['tavletproj', 'json'] }],
      defaultPath: '/v/out/My_demo__v2_عربي.tavletproj',
    });
  });

  it('Ctrl+S on a never-saved project writes the session file; the menu asks where', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState({ projectPath: null, scenes: [testScene('/v/S')] }));
    await store.actions.save();
    expect(deps.commands.saveProjectData.mock.calls[0][0]).toBe('/v/S/project.tavletproj');
    const fresh = createEditorStore(deps, openProjectState({ projectPath: null }));
    await fresh.actions.saveFromMenu();
    expect(deps.saveDialog).toHaveBeenCalledTimes(1);
  });
});

describe('device lists', () => {
  const mic = (n: number, name: string, isDefault = false): AudioInputDevice => ({ id: `audio_in_${n}`, name, device_type: 'input', is_default: isDefault });

  it.each([
    ['a microphone plugged in before the chosen one: the choice follows its name', 'audio_in_0', [mic(0, 'USB Mic'), mic(1, 'Built-in', true)], 'audio_in_1'],
    ['the chosen one unplugged: it stays chosen, so the recording asks about it', 'audio_in_0', [mic(0, 'Other')], 'audio_in_0'],
  ])('a device change reads the lists again: %s', async (_name, selected, after, chosen) => {
    const ipc = installFakeIpc();
    const deps = fakeDeps();
    deps.commands.getAudioInputDevices.mockResolvedValue(after as never[]);
    const store = createEditorStore(deps, openProjectState({ audioDevices: [mic(0, 'Built-in', true)], selectedMic: selected }));
    const stop = store.attach();
    await vi.advanceTimersByTimeAsync(0);
    ipc.deliver('audio-devices-changed', null);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().audioDevices).toEqual(after);
    expect(store.getState().selectedMic).toBe(chosen);
    stop();
  });

  it('a menu opening reads them once however often it asks while a read runs', async () => {
    const deps = fakeDeps();
    const store = createEditorStore(deps, openProjectState());
    store.actions.refreshDeviceLists();
    store.actions.refreshDeviceLists();
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.commands.getAudioInputDevices).toHaveBeenCalledTimes(1);
    expect(deps.commands.getWebcamDevices).toHaveBeenCalledTimes(1);
  });
});

// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc, listenerCount, type FakeIpc } from '../../api/fakeIpc.test-support';
import type { AppStatus, RecordingConfig } from '../../api/types';
import { PROCESSING_TIMEOUT_MS, STOP_UNDER_WAY, type EditorMode } from './recordingFlow';
import { useRecordingFlow, type RecordingFlowInputs } from './useRecordingFlow';

interface Project {
  scenes: string[];
}

const CONFIG: RecordingConfig = {
  source_id: 'display_0',
  mic_device_id: 'Built-in Audio Analog Stereo',
  system_audio: true,
  webcam_device_id: null,
  fps: 60,
  output_path: '',
  project_name: 'Demo',
};
const DIR = '/home/u/Videos/Tavlet/Demo_20260101_101010';
const IDLE: AppStatus = { is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2' };
const MICS = [
  { id: 'audio_in_0', name: 'Built-in Audio Analog Stereo', device_type: 'input', is_default: true },
  { id: 'audio_in_1', name: 'USB Headset', device_type: 'input', is_default: false },
];

function rejectWith(text: string) {
  return () => Promise.reject(text);
}

function setup(options: { scenes?: string[]; status?: AppStatus; mode?: EditorMode } = {}) {
  const fake: FakeIpc = installFakeIpc();
  const times: { what: string; at: number }[] = [];
  const mark = (what: string) => times.push({ what, at: Date.now() });
  fake.answers.set('prepare_recording', () => {
    mark('prepare');
    return Promise.resolve(DIR);
  });
  fake.answers.set('start_recording', () => {
    mark('start');
    return Promise.resolve(null);
  });
  fake.answers.set('stop_recording', () => Promise.resolve('Recording stopped, processing in background'));
  fake.answers.set('get_app_status', () => Promise.resolve(IDLE));
  fake.answers.set('get_audio_input_devices', () => Promise.resolve(MICS));

  const editor = {
    status: options.status ?? IDLE,
    mode: options.mode ?? ('edit' as EditorMode),
    project: { scenes: options.scenes ?? ['earlier'] } as Project,
    setupOpened: 0,
    guarded: [] as unknown[],
    identity: null as unknown,
  };
  const inputs: RecordingFlowInputs<Project> = {
    appStatus: editor.status,
    setAppStatus: (s) => (editor.status = s),
    buildConfig: () => CONFIG,
    hasScenes: () => editor.project.scenes.length > 0,
    getMode: () => editor.mode,
    setMode: (m) => (editor.mode = m),
    openSetup: () => editor.setupOpened++,
    runSaveGuard: (p) => editor.guarded.push(p),
    getProjectState: () => editor.project,
    resetProjectForRecording: () => (editor.project = { scenes: [] }),
    restoreProject: (p) => (editor.project = p),
    loadRecordedSession: vi.fn(async () => undefined),
    getProjectNameField: () => '',
    setRecordedProjectIdentity: (identity) => (editor.identity = identity),
    stopAllWebcamStreams: vi.fn(),
    playChime: vi.fn((kind) => mark(kind)),
    notify: { error: vi.fn() },
    restoreMainWindow: vi.fn(async () => undefined),
    setAudioDevices: vi.fn(),
    saveProject: vi.fn(async () => true),
    closeEditor: vi.fn(),
    quitApp: vi.fn(async () => undefined),
    now: () => 1700000000000,
  };
  const hook = renderHook(() => useRecordingFlow(inputs));
  const calls = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd);
  return { fake, editor, inputs, hook, times, calls };
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Runs the flow up to a running recording. */
async function startRecording(ctx: ReturnType<typeof setup>) {
  await act(async () => {
    await ctx.hook.result.current.startRecordingFlow();
  });
  await advance(3300);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('Record button', () => {
  it.each([
    ['without scenes opens the recording setup', [] as string[], 1, 0],
    ['with an open project asks the save-changes guard first', ['earlier'], 0, 1],
  ])('%s', async (_name, scenes, opened, guarded) => {
    const ctx = setup({ scenes });
    await act(() => ctx.hook.result.current.handleRecordClick());
    expect(ctx.editor.setupOpened).toBe(opened);
    expect(ctx.editor.guarded).toHaveLength(guarded);
    if (guarded) expect(ctx.editor.guarded[0]).toEqual({ type: 'new_project', startRecordingDirectly: true });
    expect(ctx.fake.calls).toHaveLength(0);
  });
});

describe('starting a recording', () => {
  it('prepares, counts down 3-2-1 with ticks at 0, 1 and 2 s, and starts at about 3.2 s with the same config', async () => {
    const ctx = setup();
    const previous = ctx.editor.project;
    await act(async () => {
      await ctx.hook.result.current.startRecordingFlow();
    });
    expect(ctx.inputs.stopAllWebcamStreams).toHaveBeenCalled();
    expect(ctx.calls('prepare_recording')[0].args).toEqual({ config: CONFIG });
    // The open project is untouched until the recording has started.
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.editor.mode).toBe('record');
    expect(ctx.editor.status.is_recording).toBe(true);
    expect(ctx.hook.result.current.countdown).toBe(3);

    const seen: (number | null)[] = [];
    for (let i = 0; i < 4; i++) {
      await advance(1000);
      seen.push(ctx.hook.result.current.countdown);
    }
    expect(seen).toEqual([2, 1, null, null]);

    const t0 = ctx.times.find((t) => t.what === 'prepare')!.at;
    const relative = ctx.times.filter((t) => t.what !== 'prepare').map((t) => [t.what, t.at - t0]);
    expect(relative).toEqual([
      ['tick', 0],
      ['tick', 1000],
      ['tick', 2000],
      ['start', 3000],
      ['start', 3200],
    ]);
    const [start] = ctx.calls('start_recording');
    expect(start.args).toEqual({ config: CONFIG });
    expect(ctx.hook.result.current.phase).toBe('recording');
    expect(ctx.editor.project.scenes).toEqual([]);
  });

  it('polls the status every second while recording and takes its duration', async () => {
    const ctx = setup();
    await startRecording(ctx);
    ctx.fake.answers.set('get_app_status', () =>
      Promise.resolve({ ...IDLE, is_recording: true, duration_secs: 7 }),
    );
    const before = ctx.calls('get_app_status').length;
    await advance(2000);
    expect(ctx.calls('get_app_status').length - before).toBe(2);
    expect(ctx.editor.status.duration_secs).toBe(7);
  });

  it('a failed prepare keeps the open project and shows the native error', async () => {
    const ctx = setup({ mode: 'edit' });
    const previous = ctx.editor.project;
    ctx.fake.answers.set('prepare_recording', rejectWith('FFmpeg exited immediately with status: 1'));
    await act(async () => {
      await ctx.hook.result.current.startRecordingFlow();
    });
    await advance(5000);
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.editor.mode).toBe('edit');
    expect(ctx.editor.status.is_recording).toBe(false);
    expect(ctx.inputs.notify!.error).toHaveBeenCalledWith('Failed to initialize: FFmpeg exited immediately with status: 1');
    expect(ctx.calls('start_recording')).toHaveLength(0);
    expect(ctx.hook.result.current.phase).toBe('idle');
  });

  it('a failed start restores main and the previous project', async () => {
    const ctx = setup();
    const previous = ctx.editor.project;
    ctx.fake.answers.set('start_recording', rejectWith('bridge went away'));
    await startRecording(ctx);
    expect(ctx.inputs.notify!.error).toHaveBeenCalledWith('An error occurred with the recording process.');
    expect(ctx.inputs.restoreMainWindow).toHaveBeenCalled();
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.editor.mode).toBe('edit');
    expect(ctx.editor.status.is_recording).toBe(false);
  });
});

describe('stopping', () => {
  it('two stop hotkeys send one stop_recording; the stopped session opens with its project path', async () => {
    const ctx = setup();
    await startRecording(ctx);
    act(() => {
      ctx.fake.deliver('stop-recording-requested', null);
      ctx.fake.deliver('stop-recording-requested', null);
    });
    await advance(0);
    expect(ctx.calls('stop_recording')).toHaveLength(1);
    expect(console.log).toHaveBeenCalledWith(
      '[Tavlet] stop-recording-requested ignored (not recording or already stopping)',
    );
    // The button pressed too: nothing more is sent, and each repeat says the stop is under way.
    await act(() => ctx.hook.result.current.handleRecordClick());
    expect(ctx.calls('stop_recording')).toHaveLength(1);
    expect(vi.mocked(ctx.inputs.notify!.error).mock.calls.map((call) => call[0])).toEqual([STOP_UNDER_WAY, STOP_UNDER_WAY]);

    act(() => ctx.fake.deliver('recording-stopping', null));
    expect(ctx.hook.result.current.isProcessing).toBe(true);
    expect(ctx.editor.status.is_recording).toBe(false);

    await act(async () => {
      ctx.fake.deliver('recording-stopped', {
        session_dir: DIR,
        video_path: `${DIR}/muxed_screen.mp4`,
        duration_secs: 3,
      });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.loadRecordedSession).toHaveBeenCalledWith(DIR, 'record', `${DIR}/muxed_screen.mp4`);
    expect(ctx.editor.identity).toEqual({
      projectName: 'Demo_20260101_101010',
      projectId: 'proj_1700000000000',
      projectPath: `${DIR}/project.tavletproj`,
      saveStatus: 'saved',
    });
    expect(ctx.editor.mode).toBe('edit');
    expect(ctx.hook.result.current).toMatchObject({ isProcessing: false, isStopping: false, phase: 'idle' });
  });

  it('a recording the program stopped by itself says why, and the session still opens', async () => {
    const ctx = setup();
    await startRecording(ctx);
    act(() => ctx.fake.deliver('recording-stopping', null));
    const notice = 'Recording stopped: the disk holding the recording is almost full (60 MB free).';
    await act(async () => {
      ctx.fake.deliver('recording-stopped', { session_dir: DIR, video_path: `${DIR}/raw_screen.mp4`, duration_secs: 3, notice });
      await vi.advanceTimersByTimeAsync(0);
    });
    const [message, action] = vi.mocked(ctx.inputs.notify!.error).mock.calls.at(-1)!;
    expect(message).toBe(notice);
    expect(action?.label).toBe('OK');
    expect(ctx.inputs.loadRecordedSession).toHaveBeenCalledWith(DIR, 'record', `${DIR}/raw_screen.mp4`);
  });

  it('lifts the processing veil with an error when "recording-stopped" never comes, and offers the session', async () => {
    const ctx = setup();
    await startRecording(ctx);
    await act(() => ctx.hook.result.current.handleRecordClick());
    act(() => ctx.fake.deliver('recording-stopping', null));
    await advance(PROCESSING_TIMEOUT_MS - 1000);
    expect(ctx.hook.result.current.isProcessing).toBe(true);
    await advance(2000);
    expect(ctx.hook.result.current.isProcessing).toBe(false);
    const [message, action] = vi.mocked(ctx.inputs.notify!.error).mock.calls.at(-1)!;
    expect(message).toContain(DIR);
    await act(async () => {
      action!.onClick();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.loadRecordedSession).toHaveBeenCalledWith(DIR, 'record', undefined);
  });

  it('a slow session opening after "recording-stopped" keeps the veil without a time-out error', async () => {
    const ctx = setup();
    let finishLoad!: () => void;
    vi.mocked(ctx.inputs.loadRecordedSession).mockImplementation(() => new Promise<void>((r) => (finishLoad = r)));
    await startRecording(ctx);
    act(() => ctx.fake.deliver('recording-stopping', null));
    act(() => ctx.fake.deliver('recording-stopped', { session_dir: DIR, video_path: '', duration_secs: 3 }));
    await advance(PROCESSING_TIMEOUT_MS * 2);
    expect(ctx.hook.result.current.isProcessing).toBe(true);
    expect(ctx.inputs.notify!.error).not.toHaveBeenCalled();
    await act(async () => {
      finishLoad();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.hook.result.current.isProcessing).toBe(false);
    expect(ctx.editor.mode).toBe('edit');
  });

  it('a stop during the countdown cancels it and returns to the previous project', async () => {
    const ctx = setup({ mode: 'edit' });
    const previous = ctx.editor.project;
    ctx.fake.answers.set('stop_recording', () => Promise.resolve('Prepared recording cancelled'));
    await act(async () => {
      await ctx.hook.result.current.startRecordingFlow();
    });
    await advance(1500);
    await act(() => ctx.hook.result.current.handleRecordClick());
    await advance(5000);
    expect(ctx.calls('stop_recording')).toHaveLength(1);
    expect(ctx.calls('start_recording')).toHaveLength(0);
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.editor.mode).toBe('edit');
    expect(ctx.editor.status.is_recording).toBe(false);
    expect(ctx.hook.result.current).toMatchObject({ countdown: null, phase: 'idle', isStopping: false });
    expect(ctx.inputs.notify!.error).not.toHaveBeenCalled();
  });

  it('a stop while preparing is sent once prepare has answered, and nothing is emptied', async () => {
    const ctx = setup();
    const previous = ctx.editor.project;
    let answerPrepare!: (dir: string) => void;
    ctx.fake.answers.set('prepare_recording', () => new Promise((resolve) => (answerPrepare = resolve)));
    ctx.fake.answers.set('stop_recording', () => Promise.resolve('Prepared recording cancelled'));
    let flowDone!: Promise<void>;
    act(() => {
      flowDone = ctx.hook.result.current.startRecordingFlow();
    });
    await advance(0);
    expect(ctx.calls('prepare_recording')).toHaveLength(1);
    await act(() => ctx.hook.result.current.handleRecordClick());
    expect(ctx.calls('stop_recording')).toHaveLength(0);
    await act(async () => {
      answerPrepare(DIR);
      await flowDone;
    });
    await advance(4000);
    expect(ctx.calls('stop_recording')).toHaveLength(1);
    expect(ctx.calls('start_recording')).toHaveLength(0);
    expect(ctx.editor.project).toBe(previous);
  });

  it('a start refused after a cancel elsewhere ends quietly with the previous project', async () => {
    const ctx = setup();
    const previous = ctx.editor.project;
    ctx.fake.answers.set('start_recording', rejectWith('No recording is prepared'));
    await startRecording(ctx);
    expect(ctx.inputs.notify!.error).not.toHaveBeenCalled();
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.editor.status.is_recording).toBe(false);
  });
});

describe('appending a take to the open session', () => {
  const TARGET = '/home/u/Videos/Tavlet/First_20260101_090000';

  async function recordAndStop(ctx: ReturnType<typeof setup>) {
    await act(async () => {
      await ctx.hook.result.current.startAppendRecording();
    });
    await advance(3300);
    await act(async () => {
      ctx.fake.deliver('recording-stopped', { session_dir: DIR, video_path: `${DIR}/raw_screen.mp4`, duration_secs: 3 });
      await vi.advanceTimersByTimeAsync(0);
    });
  }

  it.each([
    ['joins the take onto the open folder and keeps the project', null],
    ['opens the take alone, as its own project, when the join fails', 'FFmpeg failed for raw_screen.mp4: broken'],
  ])('%s', async (_name, failure) => {
    const ctx = setup({ scenes: ['first take'] });
    const appended = vi.fn(async () => {
      if (failure) throw failure;
    });
    ctx.inputs.appendTarget = () => TARGET;
    ctx.inputs.appendRecordedSession = appended;
    await recordAndStop(ctx);

    // Straight to the recording: no save-changes question, no setup, the open project kept while it runs.
    expect(ctx.editor.guarded).toEqual([]);
    expect(ctx.editor.setupOpened).toBe(0);
    expect(ctx.calls('start_recording')).toHaveLength(1);
    expect(appended).toHaveBeenCalledWith(TARGET, DIR);
    expect(ctx.editor.mode).toBe('edit');
    expect(ctx.hook.result.current.phase).toBe('idle');
    if (failure) {
      expect(ctx.inputs.notify!.error).toHaveBeenCalledWith(`Failed to append scene: ${failure}`);
      expect(ctx.inputs.loadRecordedSession).toHaveBeenCalledWith(DIR, 'record', `${DIR}/raw_screen.mp4`);
      expect(ctx.editor.identity).toMatchObject({ projectPath: `${DIR}/project.tavletproj` });
    } else {
      expect(ctx.editor.project.scenes).toEqual(['first take']);
      expect(ctx.inputs.loadRecordedSession).not.toHaveBeenCalled();
      expect(ctx.editor.identity).toBeNull();
    }
  });

  it('does nothing without an open session folder', async () => {
    const ctx = setup({ scenes: [] });
    ctx.inputs.appendTarget = () => '';
    ctx.inputs.appendRecordedSession = vi.fn();
    await act(async () => {
      await ctx.hook.result.current.startAppendRecording();
    });
    expect(ctx.fake.calls).toHaveLength(0);
    expect(ctx.hook.result.current.phase).toBe('idle');
  });
});

describe('pause and resume', () => {
  const recording: AppStatus = { ...IDLE, is_recording: true };

  it.each([
    ['pause', false, 'pause_recording', true],
    ['resume', true, 'resume_recording', false],
  ])('the hotkey %ss a running recording', async (_name, paused, cmd, after) => {
    const ctx = setup({ status: { ...recording, is_paused: paused } });
    await act(async () => {
      ctx.fake.deliver('toggle-pause-requested', null);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.calls(cmd)).toHaveLength(1);
    expect(ctx.editor.status.is_paused).toBe(after);
  });

  it('the hotkey does nothing while not recording', async () => {
    const ctx = setup();
    await act(async () => {
      ctx.fake.deliver('toggle-pause-requested', null);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.fake.calls).toHaveLength(0);
  });

  it('a pause refused as "already paused" (the tray paused it) resumes: the key toggles the real state', async () => {
    const ctx = setup({ status: recording });
    ctx.fake.answers.set('pause_recording', rejectWith('The recording is already paused'));
    await act(() => ctx.hook.result.current.togglePauseResume());
    expect(ctx.calls('resume_recording')).toHaveLength(1);
    expect(ctx.editor.status.is_paused).toBe(false);
    expect(console.error).not.toHaveBeenCalled();
    expect(ctx.inputs.notify!.error).not.toHaveBeenCalled();
  });

  it('F9 right after a pause from the tray resumes: the pause event keeps the state current', async () => {
    const ctx = setup({ status: recording });
    act(() => ctx.fake.deliver('recording-paused', null));
    expect(ctx.editor.status.is_paused).toBe(true);
    await act(async () => {
      ctx.fake.deliver('toggle-pause-requested', null);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.calls('pause_recording')).toHaveLength(0);
    expect(ctx.calls('resume_recording')).toHaveLength(1);
    expect(ctx.editor.status.is_paused).toBe(false);
  });

  it('a refused resume that is not about the pause state re-reads the status without an error', async () => {
    const ctx = setup({ status: { ...recording, is_paused: true } });
    ctx.fake.answers.set('resume_recording', rejectWith('The recording is stopping'));
    ctx.fake.answers.set('get_app_status', () => Promise.resolve({ ...recording, is_paused: true, duration_secs: 9 }));
    await act(() => ctx.hook.result.current.togglePauseResume());
    expect(ctx.editor.status).toMatchObject({ is_paused: true, duration_secs: 9 });
    expect(console.error).not.toHaveBeenCalled();
  });
});

describe('a way back before the start', () => {
  function key(init: KeyboardEventInit): KeyboardEvent {
    const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
    window.dispatchEvent(event);
    return event;
  }

  it.each([
    ['Escape', { key: 'Escape' }],
    ['F10', { key: 'F10' }],
    ['Ctrl+Esc', { key: 'Escape', ctrlKey: true }],
  ])('%s during the countdown cancels: no start, the prepared session is cancelled, the project comes back', async (_name, init) => {
    const ctx = setup({ mode: 'edit' });
    const previous = ctx.editor.project;
    ctx.fake.answers.set('stop_recording', () => Promise.resolve('Prepared recording cancelled'));
    await act(async () => {
      await ctx.hook.result.current.startRecordingFlow();
    });
    await advance(1200);
    let event!: KeyboardEvent;
    await act(async () => {
      event = key(init);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(event.defaultPrevented).toBe(true);
    await advance(5000);
    expect(ctx.calls('stop_recording')).toHaveLength(1);
    expect(ctx.calls('start_recording')).toHaveLength(0);
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.editor.mode).toBe('edit');
    expect(ctx.hook.result.current).toMatchObject({ phase: 'idle', countdown: null, isStopping: false });
  });

  it('Escape while preparing cancels once prepare has answered; keys do nothing once idle', async () => {
    const ctx = setup();
    let answerPrepare!: (dir: string) => void;
    ctx.fake.answers.set('prepare_recording', () => new Promise((resolve) => (answerPrepare = resolve)));
    ctx.fake.answers.set('stop_recording', () => Promise.resolve('Prepared recording cancelled'));
    let flowDone!: Promise<void>;
    act(() => {
      flowDone = ctx.hook.result.current.startRecordingFlow();
    });
    await advance(0);
    expect(ctx.hook.result.current.phase).toBe('preparing');
    act(() => void key({ key: 'Escape' }));
    await act(async () => {
      answerPrepare(DIR);
      await flowDone;
    });
    await advance(4000);
    expect(ctx.calls('stop_recording')).toHaveLength(1);
    expect(ctx.calls('start_recording')).toHaveLength(0);
    expect(ctx.hook.result.current.phase).toBe('idle');
    expect(key({ key: 'Escape' }).defaultPrevented).toBe(false);
    expect(key({ key: 'Enter' }).defaultPrevented).toBe(false);
  });

  it('a failed start brings the editor back, shows the error and gives the previous project back', async () => {
    const ctx = setup();
    const previous = ctx.editor.project;
    ctx.fake.answers.set('start_recording', rejectWith('The screen encoder could not start'));
    await startRecording(ctx);
    const restored = vi.mocked(ctx.inputs.restoreMainWindow!).mock.invocationCallOrder[0];
    const shown = vi.mocked(ctx.inputs.notify!.error).mock.invocationCallOrder[0];
    expect(restored).toBeLessThan(shown);
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.hook.result.current.phase).toBe('idle');
  });
});

describe('a microphone that went away before the start', () => {
  const onlyDefault = [{ id: 'audio_in_0', name: 'Webcam Mic', device_type: 'input', is_default: true }];

  it.each([
    ['goes on with the default microphone', true],
    ['goes back to the setup', false],
  ])('the page says so and %s', async (_name, goOn) => {
    const ctx = setup();
    ctx.fake.answers.set('get_audio_input_devices', () => Promise.resolve(onlyDefault));
    let flowDone!: Promise<void>;
    act(() => {
      flowDone = ctx.hook.result.current.startRecordingFlow();
    });
    await advance(0);
    expect(ctx.hook.result.current.missingMic).toEqual({ chosen: CONFIG.mic_device_id, fallback: 'Webcam Mic' });
    expect(ctx.inputs.setAudioDevices).toHaveBeenCalledWith(onlyDefault);
    expect(ctx.calls('prepare_recording')).toHaveLength(0);
    await act(async () => {
      ctx.hook.result.current.answerMissingMicrophone(goOn);
      await flowDone;
    });
    expect(ctx.hook.result.current.missingMic).toBeNull();
    expect(ctx.calls('prepare_recording')).toHaveLength(goOn ? 1 : 0);
    expect(ctx.editor.setupOpened).toBe(goOn ? 0 : 1);
    expect(ctx.hook.result.current.phase).toBe(goOn ? 'countdown' : 'idle');
  });

  it('a microphone still listed, or the default, asks nothing', async () => {
    const ctx = setup();
    await startRecording(ctx);
    expect(ctx.calls('get_audio_input_devices')).toHaveLength(1);
    expect(ctx.hook.result.current.phase).toBe('recording');
  });
});

describe('behind the processing veil', () => {
  it('the Record button starts nothing and Enter or Space reach no control', async () => {
    const ctx = setup({ scenes: [] });
    await startRecording(ctx);
    act(() => ctx.fake.deliver('recording-stopping', null));
    await act(() => ctx.hook.result.current.handleRecordClick());
    await act(() => ctx.hook.result.current.startRecordingFlow());
    expect(ctx.editor.setupOpened).toBe(0);
    expect(ctx.editor.guarded).toHaveLength(0);
    expect(ctx.calls('prepare_recording')).toHaveLength(1);
    for (const type of ['keydown', 'keyup']) {
      for (const k of ['Enter', ' ']) {
        const event = new KeyboardEvent(type, { key: k, bubbles: true, cancelable: true });
        window.dispatchEvent(event);
        expect(event.defaultPrevented).toBe(true);
      }
    }
  });

  it('waits as long as the native side finishes, showing its step, and gives up only once it says nothing is finished', async () => {
    const ctx = setup();
    await startRecording(ctx);
    const finishing = { step: 'mix', elapsed_secs: 200, progress: null };
    ctx.fake.answers.set('get_app_status', () => Promise.resolve({ ...IDLE, recording_phase: 'stopping', finishing }));
    act(() => ctx.fake.deliver('recording-stopping', null));
    await advance(20 * 60_000);
    expect(ctx.hook.result.current).toMatchObject({ isProcessing: true, finishing });
    expect(ctx.inputs.notify!.error).not.toHaveBeenCalled();

    ctx.fake.answers.set('get_app_status', () => Promise.resolve({ ...IDLE, recording_phase: 'idle', finishing: null }));
    await advance(PROCESSING_TIMEOUT_MS - 2000);
    expect(ctx.hook.result.current.isProcessing).toBe(true);
    await advance(3000);
    expect(ctx.hook.result.current.isProcessing).toBe(false);
    expect(ctx.inputs.notify!.error).toHaveBeenCalledTimes(1);
  });

  it('a "recording-stopped" arriving after the veil gave up does not replace the project open since', async () => {
    const ctx = setup();
    await startRecording(ctx);
    act(() => ctx.fake.deliver('recording-stopping', null));
    await advance(PROCESSING_TIMEOUT_MS + 2000);
    ctx.editor.project = { scenes: ['opened meanwhile'] };
    await act(async () => {
      ctx.fake.deliver('recording-stopped', { session_dir: DIR, video_path: '', duration_secs: 3 });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.loadRecordedSession).not.toHaveBeenCalled();
    expect(ctx.editor.project.scenes).toEqual(['opened meanwhile']);
  });
});

describe('closing the window', () => {
  it('during a recording stops it, opens and saves the finished session, then quits; a second close asks first', async () => {
    const ctx = setup();
    await startRecording(ctx);
    let taken = false;
    act(() => {
      taken = ctx.hook.result.current.onCloseRequested();
    });
    expect(taken).toBe(true);
    await advance(0);
    expect(ctx.calls('stop_recording')).toHaveLength(1);
    act(() => ctx.fake.deliver('recording-stopping', null));
    expect(ctx.hook.result.current).toMatchObject({ isProcessing: true, quitWhenFinished: true });

    act(() => void ctx.hook.result.current.onCloseRequested());
    expect(ctx.hook.result.current.confirmQuit).toBe(true);
    act(() => ctx.hook.result.current.answerQuitNow(false));
    expect(ctx.hook.result.current.confirmQuit).toBe(false);
    expect(ctx.inputs.quitApp).not.toHaveBeenCalled();

    await act(async () => {
      ctx.fake.deliver('recording-stopped', { session_dir: DIR, video_path: `${DIR}/raw_screen.mp4`, duration_secs: 3 });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.loadRecordedSession).toHaveBeenCalledWith(DIR, 'record', `${DIR}/raw_screen.mp4`);
    expect(ctx.inputs.saveProject).toHaveBeenCalledTimes(1);
    // The video with its sound is still being made: the program waits under the veil.
    await advance(60_000);
    expect(ctx.inputs.quitApp).not.toHaveBeenCalled();
    expect(ctx.hook.result.current.isProcessing).toBe(true);
    await act(async () => {
      ctx.fake.deliver('session-finished', { session_dir: '/elsewhere/Other', video_path: '/elsewhere/Other/muxed_screen.mp4' });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.quitApp).not.toHaveBeenCalled();
    await act(async () => {
      ctx.fake.deliver('session-finished', { session_dir: DIR, video_path: `${DIR}/muxed_screen.mp4` });
      await vi.advanceTimersByTimeAsync(0);
    });
    // Written again with the mixed video, then the end.
    expect(ctx.inputs.saveProject).toHaveBeenCalledTimes(2);
    const saved = vi.mocked(ctx.inputs.saveProject!).mock.invocationCallOrder[1];
    const quit = vi.mocked(ctx.inputs.quitApp!).mock.invocationCallOrder[0];
    expect(saved).toBeLessThan(quit);
    expect(ctx.calls('stop_recording')).toHaveLength(1);
  });

  it('a mixed video made before the session was opened does not hold the quit back', async () => {
    const ctx = setup();
    let opened: () => void = () => undefined;
    vi.mocked(ctx.inputs.loadRecordedSession).mockImplementation(() => new Promise<void>((resolve) => (opened = resolve)));
    await startRecording(ctx);
    act(() => void ctx.hook.result.current.onCloseRequested());
    await advance(0);
    act(() => ctx.fake.deliver('recording-stopping', null));
    await act(async () => {
      ctx.fake.deliver('recording-stopped', { session_dir: DIR, video_path: `${DIR}/raw_screen.mp4`, duration_secs: 3 });
      ctx.fake.deliver('session-finished', { session_dir: DIR, video_path: `${DIR}/muxed_screen.mp4` });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.quitApp).not.toHaveBeenCalled();
    await act(async () => {
      opened();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.saveProject).toHaveBeenCalledTimes(2);
    expect(ctx.inputs.quitApp).toHaveBeenCalledTimes(1);
  });

  it('"Quit Now" while finishing ends the program at once', async () => {
    const ctx = setup();
    await startRecording(ctx);
    act(() => void ctx.hook.result.current.onCloseRequested());
    act(() => ctx.fake.deliver('recording-stopping', null));
    act(() => void ctx.hook.result.current.onCloseRequested());
    await act(async () => {
      ctx.hook.result.current.answerQuitNow(true);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.quitApp).toHaveBeenCalledTimes(1);
  });

  it('during the countdown cancels, gives the project back and runs the editor\'s own close', async () => {
    const ctx = setup({ mode: 'edit' });
    const previous = ctx.editor.project;
    ctx.fake.answers.set('stop_recording', () => Promise.resolve('Prepared recording cancelled'));
    await act(async () => {
      await ctx.hook.result.current.startRecordingFlow();
    });
    await advance(500);
    act(() => void ctx.hook.result.current.onCloseRequested());
    await advance(0);
    expect(ctx.editor.project).toBe(previous);
    expect(ctx.inputs.closeEditor).toHaveBeenCalledTimes(1);
    expect(ctx.inputs.quitApp).not.toHaveBeenCalled();
  });

  it('while idle is left to the editor', () => {
    const ctx = setup();
    expect(ctx.hook.result.current.onCloseRequested()).toBe(false);
  });

  it.each([
    ['after a stop, while its mixed video is made', 'stopped'],
    ['while the start-up makes a lost mixed video', 'event'],
    ['while a mix the status names is made', 'status'],
  ])('%s waits under the veil with its progress, then runs the editor\'s own close', async (_name, how) => {
    const ctx = setup({ status: how === 'status' ? { ...IDLE, mixing: [{ session_dir: DIR, elapsed_secs: 4, progress: null }] } : IDLE });
    const mixing = { ...IDLE, mixing: [{ session_dir: `${DIR}/`, elapsed_secs: 7, progress: 0.4 }] };
    ctx.fake.answers.set('get_app_status', () => Promise.resolve(mixing));
    if (how === 'stopped') {
      vi.mocked(ctx.inputs.loadRecordedSession).mockImplementation(async () => void (ctx.editor.project = { scenes: ['new'] }));
      await startRecording(ctx);
      act(() => void ctx.hook.result.current.handleRecordClick());
      act(() => ctx.fake.deliver('recording-stopping', null));
      await act(async () => {
        ctx.fake.deliver('recording-stopped', { session_dir: DIR, video_path: `${DIR}/raw_screen.mp4`, duration_secs: 40 });
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(ctx.hook.result.current.phase).toBe('idle');
    }
    if (how === 'event') {
      const startup = { ...IDLE, mixing: [] };
      ctx.inputs.appStatus = startup;
      ctx.hook.rerender();
      act(() => ctx.fake.deliver('session-mixing', { session_dir: DIR }));
      // The editor merges later changes into its record, keeping the list it was answered then.
      ctx.inputs.appStatus = { ...startup, duration_secs: 1 };
      ctx.hook.rerender();
    }

    let taken = false;
    act(() => {
      taken = ctx.hook.result.current.onCloseRequested();
    });
    expect(taken).toBe(true);
    expect(ctx.hook.result.current).toMatchObject({ phase: 'quitting', isProcessing: true, quitWhenFinished: true });
    await advance(1000);
    expect(ctx.hook.result.current.finishing).toEqual({ step: 'mix', elapsed_secs: 7, progress: 0.4 });
    // A second close asks; "keep finishing" goes on waiting.
    act(() => void ctx.hook.result.current.onCloseRequested());
    expect(ctx.hook.result.current.confirmQuit).toBe(true);
    act(() => ctx.hook.result.current.answerQuitNow(false));
    await advance(30_000);
    expect(ctx.inputs.closeEditor).not.toHaveBeenCalled();
    expect(ctx.inputs.quitApp).not.toHaveBeenCalled();

    const saves = vi.mocked(ctx.inputs.saveProject!).mock.calls.length;
    await act(async () => {
      ctx.fake.deliver('session-finished', { session_dir: DIR, video_path: `${DIR}/muxed_screen.mp4` });
      await vi.advanceTimersByTimeAsync(0);
    });
    // The swapped-in mixed video is written, then the ordinary close (with its guard) runs.
    expect(vi.mocked(ctx.inputs.saveProject!).mock.calls.length).toBe(saves + 1);
    expect(ctx.inputs.closeEditor).toHaveBeenCalledTimes(1);
    expect(ctx.hook.result.current).toMatchObject({ phase: 'idle', isProcessing: false });
    expect(ctx.hook.result.current.onCloseRequested()).toBe(false);
  });

  it('"Quit Now" while a mixed video is made ends the program at once; a mix the status no longer names ends the wait', async () => {
    const ctx = setup();
    act(() => ctx.fake.deliver('session-mixing', { session_dir: DIR }));
    act(() => void ctx.hook.result.current.onCloseRequested());
    act(() => void ctx.hook.result.current.onCloseRequested());
    await act(async () => {
      ctx.hook.result.current.answerQuitNow(true);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.inputs.quitApp).toHaveBeenCalledTimes(1);

    const missed = setup();
    missed.fake.answers.set('get_app_status', () => Promise.resolve({ ...IDLE, mixing: [] }));
    act(() => missed.fake.deliver('session-mixing', { session_dir: DIR }));
    act(() => void missed.hook.result.current.onCloseRequested());
    await advance(1100);
    expect(missed.inputs.closeEditor).toHaveBeenCalledTimes(1);
  });

  it('a mixed video that could not be made says why', async () => {
    const ctx = setup();
    const notice = 'The video of "Demo" with its sound could not be made because the disk is full.';
    act(() => ctx.fake.deliver('session-finished', { session_dir: DIR, video_path: '', notice }));
    expect(ctx.inputs.notify!.error).toHaveBeenCalledWith(notice, expect.objectContaining({ label: 'OK' }));
  });
});

it('removes its native listeners when the editor goes away', async () => {
  const ctx = setup();
  const events = [
    'recording-stopping',
    'recording-stopped',
    'session-finished',
    'session-mixing',
    'stop-recording-requested',
    'toggle-pause-requested',
    'recording-paused',
    'recording-resumed',
  ];
  for (const e of events) expect(listenerCount(ctx.fake, e)).toBe(1);
  ctx.hook.unmount();
  await advance(0);
  for (const e of events) expect(listenerCount(ctx.fake, e)).toBe(0);
});

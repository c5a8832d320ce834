import { beforeEach, describe, expect, it } from 'vitest';
import { backendApi, getVideoDuration, logNleAppend, roundMs, startOfflineExport } from './backendApi';
import { installFakeIpc, type FakeIpc } from './fakeIpc.test-support';

let ipc: FakeIpc;

beforeEach(() => {
  ipc = installFakeIpc();
});

function lastCall() {
  return ipc.calls[ipc.calls.length - 1];
}

describe('runSmartTrim', () => {
  it.each([
    ['rounds halves up', { minSilenceDurationMs: 249.5 }, { minSilenceDurationMs: 250 }],
    ['rounds negative halves up', { paddingBeforeMs: -2.5 }, { paddingBeforeMs: -2 }],
    ['a text that is not a number sends 0', { paddingAfterMs: 'abc' }, { paddingAfterMs: 0 }],
    ['a numeric text converts', { paddingAfterMs: '119.6' }, { paddingAfterMs: 120 }],
    ['null converts to 0', { minSilenceDurationMs: null }, { minSilenceDurationMs: 0 }],
    ['an absent key sends no key', { dirPath: 'C:/s' }, { dirPath: 'C:/s' }],
    ['an undefined key sends no key', { dirPath: 'C:/s', paddingBeforeMs: undefined }, { dirPath: 'C:/s' }],
    [
      'other options pass unchanged',
      { dirPath: 'D:/r', cutActiveMouseSilence: true, silenceThresholdDb: -38.25, minSilenceDurationMs: 400 },
      { dirPath: 'D:/r', cutActiveMouseSilence: true, silenceThresholdDb: -38.25, minSilenceDurationMs: 400 },
    ],
  ])('%s', async (_name, options, sent) => {
    await backendApi.runSmartTrim(options as never);
    expect(lastCall()).toEqual({ cmd: 'run_smart_trim', args: sent });
    expect(Object.keys(lastCall().args ?? {})).toEqual(Object.keys(sent));
  });

  it('sends an empty argument object without options', async () => {
    await backendApi.runSmartTrim();
    expect(lastCall()).toEqual({ cmd: 'run_smart_trim', args: {} });
  });

  it('leaves the caller\'s options untouched', async () => {
    const options = { minSilenceDurationMs: 249.5 };
    await backendApi.runSmartTrim(options);
    expect(options).toEqual({ minSilenceDurationMs: 249.5 });
  });
});

describe('argument keys', () => {
  it.each([
    ['getAppStatus', () => backendApi.getAppStatus(), 'get_app_status', {}],
    ['getCaptureSources', () => backendApi.getCaptureSources(), 'get_capture_sources', {}],
    ['getAudioInputDevices', () => backendApi.getAudioInputDevices(), 'get_audio_input_devices', {}],
    ['getWebcamDevices', () => backendApi.getWebcamDevices(), 'get_webcam_devices', {}],
    ['getAudioLevels', () => backendApi.getAudioLevels('USB Headset', true), 'get_audio_levels', { micDeviceId: 'USB Headset', systemAudio: true }],
    ['stopRecording', () => backendApi.stopRecording(), 'stop_recording', {}],
    ['takeRecordingNotices', () => backendApi.takeRecordingNotices(), 'take_recording_notices', {}],
    ['pauseRecording', () => backendApi.pauseRecording(), 'pause_recording', {}],
    ['resumeRecording', () => backendApi.resumeRecording(), 'resume_recording', {}],
    ['getTrackingEvents', () => backendApi.getTrackingEvents('C:/s'), 'get_tracking_events', { dirPath: 'C:/s' }],
    [
      'getAudioWaveform',
      () => backendApi.getAudioWaveform('C:/s', 5000),
      'get_audio_waveform',
      { dirPath: 'C:/s', numPeaks: 5000 },
    ],
    ['cancelOfflineExport', () => backendApi.cancelOfflineExport(), 'cancel_offline_export', {}],
    [
      'appendRecordedSession',
      () => backendApi.appendRecordedSession('C:/a', 'C:/b'),
      'append_recorded_session',
      { targetDir: 'C:/a', sourceDir: 'C:/b' },
    ],
    [
      'appendImportedVideo',
      () => backendApi.appendImportedVideo('C:/a', 'C:/v.mp4'),
      'append_imported_video',
      { targetDir: 'C:/a', videoPath: 'C:/v.mp4' },
    ],
    [
      'setWindowCaptureVisibility',
      () => backendApi.setWindowCaptureVisibility(false),
      'set_window_capture_visibility',
      { visible: false },
    ],
    ['listRecentProjects', () => backendApi.listRecentProjects(), 'list_recent_projects', {}],
    [
      'saveProjectData',
      () => backendApi.saveProjectData('C:/s/project.tavletproj', '{\n  "a": 1\n}'),
      'save_project_data',
      { projectPath: 'C:/s/project.tavletproj', projectJson: '{\n  "a": 1\n}' },
    ],
    ['loadProjectData', () => backendApi.loadProjectData('C:/s'), 'load_project_data', { projectPath: 'C:/s' }],
    [
      'openRecordingAfresh',
      () => backendApi.openRecordingAfresh('/v/s/project.tavletproj'),
      'open_recording_afresh',
      { projectPath: '/v/s/project.tavletproj' },
    ],
    [
      'revealProjectInExplorer',
      () => backendApi.revealProjectInExplorer('C:/s'),
      'reveal_project_in_explorer',
      { path: 'C:/s' },
    ],
    ['duplicateProject alone', () => backendApi.duplicateProject('C:/s'), 'duplicate_project', { sourceDir: 'C:/s' }],
    [
      'deleteProjectSession',
      () => backendApi.deleteProjectSession('C:/s'),
      'delete_project_session',
      { sessionDir: 'C:/s' },
    ],
    ['startOfflineExport', () => startOfflineExport({ fps: 30 }), 'start_offline_export', { config: { fps: 30 } }],
  ])('%s', async (_name, run, cmd, args) => {
    await run();
    expect(lastCall()).toEqual({ cmd, args });
    expect(Object.keys(lastCall().args ?? {})).toEqual(Object.keys(args));
  });

  it('sends the recording config under `config` unchanged', async () => {
    const config = {
      source_id: 'display_0',
      mic_device_id: null,
      system_audio: true,
      webcam_device_id: null,
      fps: 60,
      output_path: '',
    };
    await backendApi.prepareRecording(config);
    await backendApi.startRecording(config);
    expect(ipc.calls).toEqual([
      { cmd: 'prepare_recording', args: { config } },
      { cmd: 'start_recording', args: { config } },
    ]);
  });

  it('drops undefined arguments instead of sending them', async () => {
    await backendApi.getAudioWaveform(undefined, 5000);
    expect(lastCall().args).toEqual({ numPeaks: 5000 });
    expect('dirPath' in (lastCall().args ?? {})).toBe(false);
  });
});

describe('answers and failures', () => {
  it('passes the answer through', async () => {
    const status = { is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2' };
    ipc.answers.set('get_app_status', () => Promise.resolve(status));
    await expect(backendApi.getAppStatus()).resolves.toEqual(status);
  });

  it('rejects with the native text, without any prefix', async () => {
    const text = 'invalid args `sessionDir` for command `delete_project_session`: command delete_project_session missing required key sessionDir';
    ipc.answers.set('delete_project_session', () => Promise.reject(text));
    await expect(backendApi.deleteProjectSession('x')).rejects.toBe(text);
  });

  it('log_nle_append swallows failures', async () => {
    ipc.answers.set('log_nle_append', () => Promise.reject('log_nle_append failed'));
    await expect(logNleAppend('opened')).resolves.toBeUndefined();
    expect(lastCall()).toEqual({ cmd: 'log_nle_append', args: { msg: 'opened' } });
  });

  it.each([
    ['a number', () => Promise.resolve(12.5), 12.5],
    ['null (not finite natively)', () => Promise.resolve(null), 0],
    ['a failure', () => Promise.reject('Failed to parse duration'), 0],
  ])('get_video_duration_cmd answering %s gives seconds', async (_name, answer, secs) => {
    ipc.answers.set('get_video_duration_cmd', answer);
    await expect(getVideoDuration('C:/v.mp4')).resolves.toBe(secs);
    expect(lastCall()).toEqual({ cmd: 'get_video_duration_cmd', args: { videoPath: 'C:/v.mp4' } });
  });
});

describe('roundMs', () => {
  it.each([
    [0.5, 1],
    [1.49, 1],
    [-0.5, -0],
    ['12', 12],
    ['', 0],
    [undefined, 0],
    [Number.NaN, 0],
  ])('%s -> %s', (value, rounded) => {
    expect(roundMs(value)).toBe(rounded);
  });
});

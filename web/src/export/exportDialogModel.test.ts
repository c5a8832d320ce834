import { describe, expect, it } from 'vitest';
import {
  applyProgress,
  defaultFileName,
  exportButtonState,
  exportSavePath,
  folderOf,
  exportChoices,
  exportOutcome,
  formatRemaining,
  NO_VIDEO_NOTICE,
  type ProgressView,
} from './exportDialogModel';

const idle: ProgressView = { percent: 0, renderSpeed: 60, statusText: '', remainingSecs: 0 };

describe('export dialog texts and defaults', () => {
  it.each([
    ['1080p', 60, 'Tavlet_1080p_60fps.mp4'],
    ['4K', 30, 'Tavlet_4K_30fps.mp4'],
  ])('default file name for %s at %i fps', (res, fps, name) => {
    expect(defaultFileName(res, fps)).toBe(name);
  });

  it.each([
    [0, 'Calculating...'],
    [-3, 'Calculating...'],
    [42, '42s remaining'],
    [60, '1m 0s remaining'],
    [75, '1m 15s remaining'],
  ])('remaining time %i', (secs, text) => {
    expect(formatRemaining(secs)).toBe(text);
  });

  it.each([
    [{}, { chosenResolution: '1080p', chosenFps: 60, studioAudio: true, chosenNoiseReduction: 50, chosenVolumeBoost: 50 }],
    [{ resolution: '', fps: 0 }, { chosenResolution: '1080p', chosenFps: 60 }],
    [{ resolution: '4K', fps: 30, enhanceAudio: false, noiseReduction: 10, volumeBoost: 90 }, { chosenResolution: '4K', chosenFps: 30, studioAudio: false, chosenNoiseReduction: 10, chosenVolumeBoost: 90 }],
  ])('choices on opening from %o', (input, expected) => {
    expect(exportChoices(input)).toMatchObject(expected);
  });
});

describe('where the save dialog starts', () => {
  it.each([
    [null, 'Tavlet_1080p_60fps.mp4'],
    ['', 'Tavlet_1080p_60fps.mp4'],
    ['relative/place', 'Tavlet_1080p_60fps.mp4'],
    ['/home/ana/Exports', '/home/ana/Exports/Tavlet_1080p_60fps.mp4'],
    ['/home/ana/Exports/', '/home/ana/Exports/Tavlet_1080p_60fps.mp4'],
  ])('after an export into %o', (dir, path) => {
    expect(exportSavePath(dir, 'Tavlet_1080p_60fps.mp4')).toBe(path);
  });

  it.each([
    ['/home/ana/Exports/talk.mp4', '/home/ana/Exports'],
    ['/talk.mp4', '/'],
    ['talk.mp4', ''],
  ])('the folder of %s', (path, folder) => {
    expect(folderOf(path)).toBe(folder);
  });
});

describe('applyProgress', () => {
  const start = 1_000_000;
  it.each<[string, Parameters<typeof applyProgress>[1], ProgressView, number, Partial<ProgressView>]>([
    ['frames without a total', { progressPercent: 0, currentFrame: 12, totalFrames: 0, renderFps: 24.5, etaSecs: 0 }, idle, 0, { statusText: 'Rendering frame 12', renderSpeed: 24.5 }],
    ['frames with a total', { progressPercent: 10, currentFrame: 30, totalFrames: 300, renderFps: 60, etaSecs: 9 }, idle, 1000, { statusText: 'Rendering frame 30 of 300', percent: 10, remainingSecs: 9 }],
    ['99.6 % shows 99', { progressPercent: 99.6, currentFrame: 1, totalFrames: 1, renderFps: 1, etaSecs: 1 }, idle, 0, { percent: 99 }],
    ['estimate from the elapsed time', { progressPercent: 40, currentFrame: 4, totalFrames: 10, renderFps: 1, etaSecs: 0 }, idle, 20_000, { remainingSecs: 30 }],
    ['eta rounded', { progressPercent: 40, currentFrame: 4, totalFrames: 10, renderFps: 1, etaSecs: 74.6 }, idle, 20_000, { remainingSecs: 75 }],
    ['null speed is 0', { progressPercent: 5, currentFrame: 1, totalFrames: 20, renderFps: null, etaSecs: 0 }, idle, 0, { renderSpeed: 0 }],
    ['nothing to estimate keeps the last time', { progressPercent: 0, currentFrame: 0, totalFrames: 0, renderFps: 0, etaSecs: 0 }, { ...idle, remainingSecs: 17 }, 5000, { remainingSecs: 17, percent: 0 }],
    ['missing payload', undefined, idle, 0, { percent: 0, renderSpeed: 0, statusText: 'Rendering frame 0' }],
    ['the last second keeps the estimate before it', { progressPercent: 99, currentFrame: 599, totalFrames: 600, renderFps: 60, etaSecs: 0 }, { ...idle, remainingSecs: 1 }, 10_000, { remainingSecs: 1, percent: 99 }],
    ['an eta below half a second keeps the estimate before it', { progressPercent: 99, currentFrame: 599, totalFrames: 600, renderFps: 60, etaSecs: 0.3 }, { ...idle, remainingSecs: 2 }, 0, { remainingSecs: 2 }],
  ])('%s', (_name, payload, view, elapsedMs, expected) => {
    expect(applyProgress(view, payload, start, start + elapsedMs)).toMatchObject(expected);
  });

  it('does not estimate before an export has started', () => {
    const p = { progressPercent: 40, currentFrame: 4, totalFrames: 10, renderFps: 1, etaSecs: 0 };
    expect(applyProgress({ ...idle, remainingSecs: 8 }, p, 0, 50_000).remainingSecs).toBe(8);
  });
});

describe('exportOutcome', () => {
  it.each([
    [{ error: 'Export was cancelled' }, '/tmp/a.mp4', { kind: 'cancelled' }],
    [{ error: 'Cancel requested' }, '', { kind: 'cancelled' }],
    [
      { error: 'invalid args `config` for command `start_offline_export`: missing field `fps`' },
      '',
      { kind: 'failed', text: 'invalid args `config` for command `start_offline_export`: missing field `fps`' },
    ],
    [{ error: 'An export is already running' }, '', { kind: 'failed', text: 'An export is already running' }],
    [{ outputPath: '/home/me/out.mp4' }, '/tmp/chosen.mp4', { kind: 'done', path: '/home/me/out.mp4' }],
    [{ outputPath: '' }, '/tmp/chosen.mp4', { kind: 'done', path: '/tmp/chosen.mp4' }],
  ])('%o', (detail, chosen, expected) => {
    expect(exportOutcome(detail, chosen)).toEqual(expected);
  });
});

describe('exportButtonState', () => {
  it.each([
    [{ isRecording: true, sceneCount: 1 }, { disabled: true, tooltip: 'Cannot export while recording', accent: true, notice: null }],
    [{ isRecording: false, sceneCount: 2 }, { disabled: false, tooltip: 'Export studio video project', accent: true, notice: null }],
    [{ isRecording: false, sceneCount: 0 }, { disabled: false, tooltip: 'Export studio video project', accent: false, notice: NO_VIDEO_NOTICE }],
  ])('%o', (input, expected) => {
    expect(exportButtonState(input)).toEqual(expected);
  });
});

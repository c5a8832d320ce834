import { describe, expect, it } from 'vitest';
import type { ExportRequest } from '../api/windowEvents';
import { buildPreviewConfig, DEFAULT_CANVAS_CONFIG, type PreviewConfig, type Scene } from '../project/model/types';
import {
  buildOfflineExportConfig,
  ExportRequestError,
  NO_SESSION_MESSAGE,
  OFFLINE_EXPORT_CONFIG_KEYS,
  type ExportProject,
  type OfflineExportConfig,
} from './exportConfig';

const SESSION = '/home/me/Videos/Tavlet/rec1_20250301_093005';

function scene(sessionDir: string): Scene {
  return { id: 'a', sessionDir, type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: 10000, events: [] };
}

function project(overrides: Partial<ExportProject> = {}): ExportProject {
  return { scenes: [scene(SESSION)], keyframes: [], cuts: [], trackingEvents: [], ...overrides };
}

function build(
  request: Partial<ExportRequest> = {},
  look: Partial<PreviewConfig> | undefined = {},
  overrides: Partial<ExportProject> = {},
): OfflineExportConfig {
  return buildOfflineExportConfig(project(overrides), look, { sessionDir: SESSION, ...request });
}

const U32_MAX = 4_294_967_295;

describe('buildOfflineExportConfig', () => {
  it('sends all 41 keys in declaration order, only custom_gradient_colors null', () => {
    const sent = JSON.parse(JSON.stringify(build({}, undefined))) as Record<string, unknown>;
    expect(Object.keys(sent)).toEqual([...OFFLINE_EXPORT_CONFIG_KEYS]);
    expect(OFFLINE_EXPORT_CONFIG_KEYS).toHaveLength(42);
    const nulls = Object.entries(sent).filter(([, v]) => v === null || v === undefined).map(([k]) => k);
    expect(nulls).toEqual(['custom_gradient_colors']);
  });

  it('fills every key with its fallback for an empty request and look', () => {
    expect(buildOfflineExportConfig(project(), {}, {})).toEqual({
      session_dir: SESSION, input_audio_path: '', output_path: '', resolution: '1080p', fps: 60,
      in_time_ms: 0, out_time_ms: 0, enhance_audio: true, noise_reduction: 50, volume_boost: 50,
      mouse_samples: [], zoom_keyframes: [], cuts: [], bg_type: 'gradient', background_gradient: '',
      solid_color: '#0f172a', custom_gradient_colors: null, padding: 48, border_radius: 24, shadow_blur: 40,
      cursor_style: 'mac', cursor_size: 100, webcam_shape: 'squircle', webcam_size: 110,
      webcam_position_x: 0.88, webcam_position_y: 0.85, show_webcam: true, hide_taskbar: false,
      taskbar_height: 48, webcam_border_enabled: true, webcam_border_color: '#ffffff', webcam_border_width: 4,
      webcam_float_3d: false, click_effect_enabled: true, click_effect_style: 'ripple',
      click_effect_color: '#f59e0b', click_effect_size: 54, click_effect_duration_ms: 480,
      aspect_ratio: '16:9', show_keystrokes: false, motion_events: [], untracked_ranges: [],
    });
  });

  it('takes the editor look as the preview receives it', () => {
    const look = buildPreviewConfig({ ...DEFAULT_CANVAS_CONFIG, padding: 0, hideTaskbar: true, webcamFloat3d: true });
    const c = build({}, look);
    expect(c).toMatchObject({
      bg_type: 'silk_amber',
      background_gradient: 'linear-gradient(to right, #0f172a, #1e1b4b)',
      custom_gradient_colors: ['#8b5cf6', '#06b6d4'],
      padding: 0,
      border_radius: 24,
      shadow_blur: 30,
      hide_taskbar: true,
      webcam_float_3d: true,
    });
  });

  describe('session folder', () => {
    it.each([
      ['request folder with blanks trimmed', `  ${SESSION}  `, [scene('/other')], SESSION],
      ['first scene when the request has none', '', [scene(` ${SESSION}`)], SESSION],
      ['first scene when the request has only blanks', '   ', [scene(SESSION)], SESSION],
    ])('%s', (_name, sessionDir, scenes, expected) => {
      expect(buildOfflineExportConfig(project({ scenes }), {}, { sessionDir }).session_dir).toBe(expected);
    });

    it('refuses when there is no session at all', () => {
      expect(() => buildOfflineExportConfig(project({ scenes: [] }), {}, { sessionDir: '' })).toThrow(
        new ExportRequestError(NO_SESSION_MESSAGE),
      );
    });

    it('refuses scenes from several session folders instead of exporting one', () => {
      const scenes = [scene('/s/a'), scene('/s/b'), scene('/s/a ')];
      expect(() => buildOfflineExportConfig(project({ scenes }), {}, { sessionDir: '/s/a' })).toThrow(
        /come from 2 recording sessions/,
      );
    });
  });

  describe('integer keys are whole and within range', () => {
    it.each<[string, Partial<ExportRequest>, Partial<PreviewConfig>, Partial<OfflineExportConfig>]>([
      ['fractional look values rounded', {}, { padding: 40.6, borderRadius: 12.5, cursorSize: 149.4 }, { padding: 41, border_radius: 13, cursor_size: 149 }],
      ['negative look values clamped to 0', {}, { padding: -3, shadowBlur: -0.4, taskbarHeight: -48 }, { padding: 0, shadow_blur: 0, taskbar_height: 0 }],
      ['huge values clamped to u32', {}, { webcamSize: 1e12, clickEffectDurationMs: Infinity }, { webcam_size: U32_MAX, click_effect_duration_ms: 480 }],
      ['non-numbers take the fallback', {}, { padding: NaN, clickEffectSize: '60' as unknown as number }, { padding: 48, click_effect_size: 54 }],
      ['fps rounded', { fps: 29.97 }, {}, { fps: 30 }],
      ['fps 0 is 60', { fps: 0 }, {}, { fps: 60 }],
      ['fps above the native limit', { fps: 1000 }, {}, { fps: 240 }],
      ['fps negative counts as absent', { fps: -1 }, {}, { fps: 60 }],
      ['audio settings within 0..100', { noiseReduction: 120.2, volumeBoost: -5 }, {}, { noise_reduction: 100, volume_boost: 0 }],
      ['audio settings rounded', { noiseReduction: 33.5, volumeBoost: 66.4 }, {}, { noise_reduction: 34, volume_boost: 66 }],
      ['request border width first, rounded', { webcamBorderWidth: 2.5 }, { webcamBorderWidth: 9 }, { webcam_border_width: 3 }],
      ['look border width when the request has none', {}, { webcamBorderWidth: 7.2 }, { webcam_border_width: 7 }],
    ])('%s', (_name, request, look, expected) => {
      const c = build(request, look);
      expect(c).toMatchObject(expected);
    });
  });

  describe('request and look fallbacks', () => {
    it.each<[string, Partial<ExportRequest>, Partial<PreviewConfig>, Partial<OfflineExportConfig>]>([
      ['empty resolution', { resolution: '' }, {}, { resolution: '1080p' }],
      ['4K kept', { resolution: '4K' }, {}, { resolution: '4K' }],
      ['studio audio off', { enhanceAudio: false }, {}, { enhance_audio: false }],
      ['output path kept as it is', { outputPath: '/home/me/Videos/a b.mp4' }, {}, { output_path: '/home/me/Videos/a b.mp4' }],
      ['webcam shape: request first', { webcamShape: 'circle' }, { webcamShape: 'rounded' }, { webcam_shape: 'circle' }],
      ['webcam shape: empty request gives the look', { webcamShape: '' }, { webcamShape: 'rounded' }, { webcam_shape: 'rounded' }],
      ['border off in the request', { webcamBorderEnabled: false }, { webcamBorderEnabled: true }, { webcam_border_enabled: false }],
      ['border off in the look only', {}, { webcamBorderEnabled: false }, { webcam_border_enabled: false }],
      ['border colour from the look', { webcamBorderColor: '' }, { webcamBorderColor: '#ff0000' }, { webcam_border_color: '#ff0000' }],
      ['webcam hidden only when exactly false', {}, { showWebcam: false }, { show_webcam: false }],
      ['click effects off', {}, { clickEffectEnabled: false }, { click_effect_enabled: false }],
      ['empty texts fall back', {}, { bgType: '', solidColor: '', cursorStyle: '', clickEffectStyle: '', clickEffectColor: '' }, { bg_type: 'gradient', solid_color: '#0f172a', cursor_style: 'mac', click_effect_style: 'ripple', click_effect_color: '#f59e0b' }],
      ['webcam position kept', {}, { webcamPosition: { x: 0.1, y: 0.2 } }, { webcam_position_x: 0.1, webcam_position_y: 0.2 }],
      ['webcam position pinned to 0..1', {}, { webcamPosition: { x: 1.4, y: -0.2 } }, { webcam_position_x: 1, webcam_position_y: 0 }],
      ['webcam position non-numbers', {}, { webcamPosition: { x: NaN, y: '0.5' as unknown as number } }, { webcam_position_x: 0.88, webcam_position_y: 0.85 }],
      ['upright frame', {}, { aspectRatio: '9:16' }, { aspect_ratio: '9:16' }],
      ['square frame', {}, { aspectRatio: '1:1' }, { aspect_ratio: '1:1' }],
      ['unknown frame shape is 16:9', {}, { aspectRatio: '4:3' }, { aspect_ratio: '16:9' }],
      ['keystroke pill on', {}, { showKeystrokes: true }, { show_keystrokes: true }],
    ])('%s', (_name, request, look, expected) => {
      expect(build(request, look)).toMatchObject(expected);
    });
  });

  describe('trim points', () => {
    it.each<[string, Partial<ExportRequest>, Partial<OfflineExportConfig>]>([
      ['rounded half up', { inTimeMs: 1500.5, outTimeMs: 2600.4 }, { in_time_ms: 1501, out_time_ms: 2600 }],
      ['not a number is 0', { inTimeMs: 'abc' as unknown as number, outTimeMs: NaN }, { in_time_ms: 0, out_time_ms: 0 }],
      ['negative is 0', { inTimeMs: -20, outTimeMs: 900 }, { in_time_ms: 0, out_time_ms: 900 }],
      ['absent takes the trim range', {}, { in_time_ms: 250, out_time_ms: 9000 }],
    ])('%s', (_name, request, expected) => {
      expect(build(request, {}, { trimRange: { inTimeMs: 250.2, outTimeMs: 9000 } })).toMatchObject(expected);
    });
  });

  it('sends every tracking event as the preview reads it, and no separate cursor path', () => {
    const trackingEvents = [
      { timestamp_ms: 100, event_type: { type: 'mouse_move', x: 10, y: 20, x_ratio: 0.1, y_ratio: 0.2 } },
      { timestamp_ms: 150, event_type: { type: 'key_press', key: 'A', shortcut: 'Ctrl + A', action: 'down' } },
      { timestamp_ms: 160, event_type: { type: 'key_press', key: 'A', shortcut: 'Ctrl + A', action: 'up' } },
      { timestamp_ms: 200, event_type: { type: 'click', button: 'right', action: 'press', x_ratio: 0.3, y_ratio: 0.4 } },
      { timestamp_ms: 260, event_type: { type: 'click', action: 'release', x_ratio: 0.3, y_ratio: 0.4 } },
      { timestamp_ms: 300, event_type: { type: 'scroll', delta: 1, x: 5, y: 5 } },
      { timestamp_ms: 400, event_type: { type: 'other', MouseMove: { x_ratio: 0.5, y_ratio: 0.6 } } },
      { timestamp_ms: 500, event_type: { type: 'other', Click: { x_ratio: 0.7, y_ratio: 0.8, action: 'press' } } },
      { timestamp_ms: 0, event_type: { type: 'mouse_move', x_ratio: 0.9 } },
    ];
    const sent = build({}, {}, { trackingEvents });
    expect(sent.mouse_samples).toEqual([]);
    const none = { x: null, y: null, click: null, key: false, shortcut: null };
    expect(sent.motion_events).toEqual([
      { ...none, timestamp_ms: 100, x: 0.1, y: 0.2 },
      { ...none, timestamp_ms: 150, key: true, shortcut: 'Ctrl + A' },
      { ...none, timestamp_ms: 160, key: true },
      { ...none, timestamp_ms: 200, x: 0.3, y: 0.4, click: 'press' },
      { ...none, timestamp_ms: 260, x: 0.3, y: 0.4, click: 'release' },
      { ...none, timestamp_ms: 300 },
      { ...none, timestamp_ms: 400, x: 0.5, y: 0.6 },
      { ...none, timestamp_ms: 500, x: 0.7, y: 0.8, click: 'press' },
      { ...none, timestamp_ms: 0 },
    ]);
  });

  it.each([
    ['no duration, no focal point', { id: 1, timeMs: 2000 }, { start_ms: 2000, end_ms: 6500, target_x: 0.5, target_y: 0.5, target_scale: 1.85, follow_cursor: true }],
    ['duration 0', { id: 1, timeMs: 2000, durationMs: 0 }, { start_ms: 2000, end_ms: 6500 }],
    ['negative duration', { id: 1, timeMs: 2000, durationMs: -5 }, { start_ms: 2000, end_ms: 6500 }],
    ['older zoom key', { id: 1, timeMs: 0, zoom: 2 }, { start_ms: 0, end_ms: 4500, target_scale: 2 }],
    ['full keyframe', { id: 1, timeMs: 500, durationMs: 4500, zoomScale: 1.5, zoom: 3, focalXRatio: 0.2, focalYRatio: 0.7 }, { start_ms: 500, end_ms: 5000, target_x: 0.2, target_y: 0.7, target_scale: 1.5, follow_cursor: false }],
  ])('zoom keyframe: %s', (_name, keyframe, expected) => {
    expect(build({}, {}, { keyframes: [keyframe] }).zoom_keyframes[0]).toMatchObject(expected);
  });

  it('sends cuts as whole milliseconds without id or type', () => {
    const cuts = [
      { id: 'c1', startMs: 1500.5, endMs: 2600.4, cutType: 'manual' },
      { id: 'c2', startMs: 'abc' as unknown as number, endMs: 4000, cutType: 'dead_silence' },
    ];
    expect(build({}, {}, { cuts }).cuts).toEqual([
      { start_ms: 1501, end_ms: 2600 },
      { start_ms: 0, end_ms: 4000 },
    ]);
  });
});

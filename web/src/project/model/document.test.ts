import { describe, expect, it } from 'vitest';

import { toAssetUrl } from '../../api/assets';
import {
  buildProjectDocument,
  readProjectDocument,
  serializeProjectDocument,
  type DocumentSource,
  type OpenedDocument,
} from './document';
import { mediaPath } from './mediaSrc';
import { DEFAULT_AUDIO_CONFIG, DEFAULT_CANVAS_CONFIG, type Scene } from './types';

const NOW = 1_700_000_000_000;
const SESSION = '/home/ana/Videos/Tavlet/Demo 1_20250301_093005';

function scene(overrides: Partial<Scene> = {}): Scene {
  return {
    id: 'k3j9x',
    sessionDir: SESSION,
    type: 'record',
    videoSrc: `${toAssetUrl(`${SESSION}/muxed_screen.mp4`)}?t=1`,
    audioSrc: `${toAssetUrl(`${SESSION}/mic_track.wav`)}?t=1`,
    webcamSrc: '',
    durationMs: 12000,
    events: [],
    ...overrides,
  };
}

function source(overrides: Partial<DocumentSource> = {}): DocumentSource {
  return {
    projectId: 'proj_1',
    projectName: 'Demo',
    createdAt: null,
    scenes: [scene()],
    keyframes: [],
    cuts: [],
    trimRange: { inTimeMs: 0, outTimeMs: 12000 },
    currentTimeMs: 0,
    trackingEvents: [],
    canvasConfig: { ...DEFAULT_CANVAS_CONFIG },
    audioConfig: { ...DEFAULT_AUDIO_CONFIG },
    ...overrides,
  };
}

function open(data: unknown, filePath = `${SESSION}/project.tavletproj`): OpenedDocument {
  const result = readProjectDocument(data, { filePath, nowMs: NOW, random: () => 0.5 });
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

describe('writing the project document', () => {
  it('writes the keys in the document order with plain paths, byte for byte', () => {
    const text = serializeProjectDocument(
      buildProjectDocument(
        source({
          keyframes: [{ id: 7, timeMs: 500, durationMs: 6000, zoomScale: 1.85, focalXRatio: 0.3, focalYRatio: 0.4 }],
          cuts: [{ id: 'c1', startMs: 1000, endMs: 2000, cutType: 'manual' }],
          trackingEvents: [{ timestamp_ms: 1500, event_type: { type: 'key_press', key: 'a', shortcut: 'A', action: 'down' } }],
          currentTimeMs: 250,
          createdAt: '2025-03-01T09:30:05.123Z',
          canvasConfig: { ...DEFAULT_CANVAS_CONFIG, padding: 12 },
        }),
        '2025-03-02T10:00:00.000Z',
      ),
    );
    const canvasLines = Object.entries({ ...DEFAULT_CANVAS_CONFIG, padding: 12 })
      .map(([key, value]) =>
        key === 'webcamPosition'
          ? `    "webcamPosition": {\n      "x": 0.88,\n      "y": 0.85\n    }`
          : `    "${key}": ${JSON.stringify(value)}`,
      )
      .join(',\n');
    expect(text).toBe(
      `{
  "version": "1.0.0",
  "id": "proj_1",
  "name": "Demo",
  "createdAt": "2025-03-01T09:30:05.123Z",
  "updatedAt": "2025-03-02T10:00:00.000Z",
  "sessionDir": "${SESSION}",
  "durationSecs": 12,
  "scenes": [
    {
      "id": "k3j9x",
      "sessionDir": "${SESSION}",
      "type": "record",
      "videoSrc": "${SESSION}/muxed_screen.mp4",
      "audioSrc": "${SESSION}/mic_track.wav",
      "webcamSrc": "",
      "durationMs": 12000
    }
  ],
  "keyframes": [
    {
      "id": 7,
      "timeMs": 500,
      "durationMs": 6000,
      "zoomScale": 1.85,
      "focalXRatio": 0.3,
      "focalYRatio": 0.4
    }
  ],
  "cuts": [
    {
      "id": "c1",
      "startMs": 1000,
      "endMs": 2000,
      "cutType": "manual"
    }
  ],
  "trimRange": {
    "inTimeMs": 0,
    "outTimeMs": 12000
  },
  "currentTimeMs": 250,
  "canvasConfig": {
${canvasLines}
  },
  "audioConfig": {
    "enhanceAudio": true,
    "noiseReduction": 50,
    "volumeBoost": 50
  }
}`,
    );
  });

  it.each([
    ['a first save stamps both times with the save', null, 'T2', 'T2'],
    ['a later save keeps the creation time', 'T1', 'T2', 'T1'],
  ])('%s', (_name, createdAt, now, expected) => {
    const doc = buildProjectDocument(source({ createdAt }), now);
    expect([doc.createdAt, doc.updatedAt]).toEqual([expected, now]);
  });

  it('keeps the tracking events in the session files, in the document only when they exist nowhere else', () => {
    const events = [
      { timestamp_ms: 900, event_type: { type: 'click' } },
      { timestamp_ms: 100, event_type: { type: 'click' } },
    ];
    const legacyScene = scene({ events: events as Scene['events'] });
    const inSession = buildProjectDocument(source({ trackingEvents: events, scenes: [legacyScene] }), 'T');
    expect('trackingEvents' in inSession).toBe(false);
    expect('events' in inSession.scenes[0]).toBe(false);
    expect(Object.keys(inSession)).toEqual([
      'version', 'id', 'name', 'createdAt', 'updatedAt', 'sessionDir', 'durationSecs', 'scenes',
      'keyframes', 'cuts', 'trimRange', 'currentTimeMs', 'canvasConfig', 'audioConfig',
    ]);
    const onlyInDocument = buildProjectDocument(source({ trackingEvents: events, trackingEventsInDocument: true }), 'T');
    expect(onlyInDocument.trackingEvents?.map((e) => e.timestamp_ms)).toEqual([100, 900]);
    expect(Object.keys(onlyInDocument).slice(-3)).toEqual(['trackingEvents', 'canvasConfig', 'audioConfig']);
    expect(buildProjectDocument(source({ trackingEventsInDocument: true }), 'T').trackingEvents).toBeUndefined();
  });
});

describe('reading the project document', () => {
  it('round-trips what the editor writes', () => {
    const written = source({
      projectName: 'Round trip',
      createdAt: 'C',
      scenes: [scene(), scene({ id: 's2', sessionDir: '/v/B', videoSrc: `${toAssetUrl('/v/B/raw_screen.mp4')}?t=3`, durationMs: 3000 })],
      keyframes: [{ id: 1, timeMs: 0, durationMs: 4500, zoomScale: 2, focalXRatio: 0.2, focalYRatio: 0.8, label: 'Zoom 1' }],
      cuts: [{ id: 'a', startMs: 100, endMs: 900, cutType: 'dead_silence' }],
      trimRange: { inTimeMs: 200, outTimeMs: 14000 },
      trackingEvents: [{ timestamp_ms: 5, event_type: { type: 'click', x_ratio: 0.5, y_ratio: 0.5 } }],
      trackingEventsInDocument: true,
      canvasConfig: { ...DEFAULT_CANVAS_CONFIG, bgType: 'mesh', webcamFloat3d: true, webcamPosition: { x: 0.1, y: 0.2 } },
      audioConfig: { enhanceAudio: false, noiseReduction: 10, volumeBoost: 90 },
    });
    const back = open(JSON.parse(serializeProjectDocument(buildProjectDocument(written, 'T'))));
    expect(back).toMatchObject({
      projectId: written.projectId,
      projectName: written.projectName,
      createdAt: 'C',
      projectFolder: '/v/B',
      keyframes: written.keyframes,
      cuts: written.cuts,
      trimRange: written.trimRange,
      trackingEvents: written.trackingEvents,
      canvasConfig: written.canvasConfig,
      audioConfig: written.audioConfig,
    });
    expect(back.scenes.map((s) => [s.id, s.sessionDir, mediaPath(s.videoSrc), mediaPath(s.audioSrc), s.webcamSrc, s.durationMs])).toEqual(
      written.scenes.map((s) => [s.id, s.sessionDir, mediaPath(s.videoSrc), mediaPath(s.audioSrc), '', s.durationMs]),
    );
    expect(back.scenes[0].videoSrc).toBe(`${toAssetUrl(`${SESSION}/muxed_screen.mp4`)}?t=${NOW}`);
  });

  it('opens the native default document', () => {
    // As the native side writes it: keys sorted, 17 look keys, plain paths, local times.
    const nativeDefault = JSON.parse(`{
  "audioConfig": { "enhanceAudio": true, "noiseReduction": 50, "volumeBoost": 50 },
  "canvasConfig": {
    "aspectRatio": "16:9", "bgType": "mesh", "borderRadius": 24, "cursorSize": 100, "cursorStyle": "mac",
    "customGradEnd": "#06b6d4", "customGradStart": "#8b5cf6", "padding": 40, "shadowBlur": 30,
    "showWebcamOverlay": true, "solidColor": "#0f172a", "webcamBorderColor": "#ffffff",
    "webcamBorderEnabled": true, "webcamBorderWidth": 4, "webcamPosition": { "x": 0.88, "y": 0.85 },
    "webcamShape": "squircle", "webcamSize": 110
  },
  "createdAt": "2025-03-07 14:05:09",
  "cuts": [],
  "durationSecs": 12.3456,
  "id": "proj_1741351509123",
  "keyframes": [],
  "name": "Recording_20250307_140509",
  "scenes": [
    {
      "audioSrc": "/v/Tavlet/Recording_20250307_140509/system_audio_track.wav",
      "durationMs": 12346.0,
      "events": [],
      "id": "scene_1741351509130",
      "sessionDir": "/v/Tavlet/Recording_20250307_140509",
      "type": "record",
      "videoSrc": "/v/Tavlet/Recording_20250307_140509/raw_screen.mp4"
    }
  ],
  "sessionDir": "/v/Tavlet/Recording_20250307_140509",
  "trimRange": { "inTimeMs": 0, "outTimeMs": 12346.0 },
  "updatedAt": "2025-03-07 14:05:09",
  "version": "1.0.0"
}`);
    const doc = open(nativeDefault, '/v/Tavlet/Recording_20250307_140509/project.tavletproj');
    expect(doc).toMatchObject({
      projectId: 'proj_1741351509123',
      projectName: 'Recording_20250307_140509',
      projectFolder: '/v/Tavlet/Recording_20250307_140509',
      keyframes: [],
      cuts: [],
      trimRange: { inTimeMs: 0, outTimeMs: 12346 },
      trackingEvents: null,
      canvasConfig: { ...DEFAULT_CANVAS_CONFIG, bgType: 'mesh', webcamFloat3d: false },
      mended: [],
    });
    expect(doc.scenes[0]).toMatchObject({
      videoSrc: `${toAssetUrl('/v/Tavlet/Recording_20250307_140509/raw_screen.mp4')}?t=${NOW}`,
      audioSrc: `${toAssetUrl('/v/Tavlet/Recording_20250307_140509/system_audio_track.wav')}?t=${NOW}`,
      webcamSrc: '',
      durationMs: 12346,
    });
  });

  it.each([
    ['our asset address', `${toAssetUrl('/v/a b/x.mp4')}?t=5`, `${toAssetUrl('/v/a b/x.mp4')}?t=${NOW}`],
    ['a plain path', '/v/a b/x.mp4', `${toAssetUrl('/v/a b/x.mp4')}?t=${NOW}`],
    ['a path with backslashes', 'C:\\Videos\\x\\raw_screen.mp4', `${toAssetUrl('C:/Videos/x/raw_screen.mp4')}?t=${NOW}`],
    ['a folder name with a backslash', '/v/Demo\\Take/x.mp4', `${toAssetUrl('/v/Demo\\Take/x.mp4')}?t=${NOW}`],
    ['a legacy asset address', 'http://asset.localhost/%2Fv%2Fx.mp4', `${toAssetUrl('/v/x.mp4')}?t=${NOW}`],
    ['a web address', 'http://example.com/x.mp4', ''],
    ['a secure web address', 'https://example.com/x.mp4', ''],
    ['another scheme', 'file:///v/x.mp4', ''],
    ['a number', 42, ''],
  ])('turns a stored media value holding %s into what the editor loads', (_name, stored, expected) => {
    const doc = open({ scenes: [{ videoSrc: stored, audioSrc: stored, webcamSrc: stored, durationMs: 1000 }] });
    expect([doc.scenes[0].videoSrc, doc.scenes[0].audioSrc, doc.scenes[0].webcamSrc]).toEqual([expected, expected, expected]);
  });

  it.each([
    ['overlapping and touching cuts merge into the earliest', [
      { id: 'b', startMs: 1500, endMs: 3000, cutType: 'dead_silence' },
      { id: 'a', startMs: 1000, endMs: 2000, cutType: 'manual' },
      { id: 'c', startMs: 3000, endMs: 3500, cutType: 'mouse_silence' },
      { id: 'd', startMs: 5000, endMs: 6000, cutType: 'manual' },
    ], [
      { id: 'a', startMs: 1000, endMs: 3500, cutType: 'mouse_silence' },
      { id: 'd', startMs: 5000, endMs: 6000, cutType: 'manual' },
    ]],
    ['cuts are clamped to the length and empty ones dropped', [
      { id: 'a', startMs: -50, endMs: 100, cutType: 'manual' },
      { id: 'b', startMs: 9000, endMs: 12000, cutType: 'manual' },
      { id: 'c', startMs: 11000, endMs: 13000, cutType: 'manual' },
      { id: 'e', startMs: 400, endMs: 400, cutType: 'manual' },
      'not a cut',
    ], [
      { id: 'a', startMs: 0, endMs: 100, cutType: 'manual' },
      { id: 'b', startMs: 9000, endMs: 10000, cutType: 'manual' },
    ]],
  ])('%s', (_name, cuts, expected) => {
    expect(open({ scenes: [{ durationMs: 10000 }], cuts }).cuts).toEqual(expected);
  });

  it.each([
    ['a stored out point inside the length is kept', { inTimeMs: 500, outTimeMs: 8000 }, 10000, { inTimeMs: 500, outTimeMs: 8000 }],
    ['a stored out point beyond the length is clamped', { inTimeMs: 500, outTimeMs: 60000 }, 10000, { inTimeMs: 500, outTimeMs: 10000 }],
    ['a missing range covers the length', undefined, 10000, { inTimeMs: 0, outTimeMs: 10000 }],
    ['an empty range runs to the end', { inTimeMs: 4000, outTimeMs: 4000 }, 10000, { inTimeMs: 4000, outTimeMs: 10000 }],
    ['scenes without length keep the stored range', { inTimeMs: 0, outTimeMs: 7000 }, 0, { inTimeMs: 0, outTimeMs: 7000 }],
  ])('%s', (_name, trimRange, durationMs, expected) => {
    expect(open({ scenes: [{ durationMs }], trimRange }).trimRange).toEqual(expected);
  });

  it('gives every keyframe one complete form', () => {
    const doc = open({ keyframes: [{ id: 3, timeMs: 100, zoom: 2 }, { id: 3, timeMs: 200, durationMs: 0, focalXRatio: 1.4 }, null] });
    expect(doc.keyframes).toEqual([
      { id: 3, timeMs: 100, durationMs: 4500, zoomScale: 2, focalXRatio: 0.5, focalYRatio: 0.5 },
      { id: 500000, timeMs: 200, durationMs: 4500, zoomScale: 1.85, focalXRatio: 1, focalYRatio: 0.5 },
    ]);
  });

  it('starts from a fresh project where the document is silent', () => {
    const doc = open({ canvasConfig: { padding: '12', bgType: '', webcamFloat3d: 'yes', cursorSize: 150 } }, 'C:\\p\\x\\a.tavletproj');
    expect(doc).toMatchObject({
      projectId: `proj_${NOW}`,
      projectName: 'Untitled Project',
      createdAt: null,
      projectFolder: 'C:/p/x',
      scenes: [],
      keyframes: [],
      cuts: [],
      trackingEvents: null,
      canvasConfig: { ...DEFAULT_CANVAS_CONFIG, cursorSize: 150 },
      audioConfig: DEFAULT_AUDIO_CONFIG,
    });
  });

  it('replaces look values the editor could not have set and notes each place', () => {
    const doc = open({
      canvasConfig: {
        aspectRatio: '0:0',
        solidColor: 'url(javascript:alert(1))',
        clickEffectColor: '#ABCDEF',
        padding: 1e308,
        cursorSize: -3,
        webcamPosition: { x: 7, y: 'top' },
        showWebcamOverlay: 'no',
      },
      audioConfig: { noiseReduction: -1, volumeBoost: 101, enhanceAudio: 1 },
    });
    expect(doc.canvasConfig).toEqual({
      ...DEFAULT_CANVAS_CONFIG,
      clickEffectColor: '#ABCDEF',
      padding: 100,
      cursorSize: 50,
      webcamPosition: { x: 1, y: DEFAULT_CANVAS_CONFIG.webcamPosition.y },
    });
    expect(doc.audioConfig).toEqual({ ...DEFAULT_AUDIO_CONFIG, noiseReduction: 0, volumeBoost: 100 });
    expect(doc.mended).toEqual([
      'canvasConfig.aspectRatio',
      'canvasConfig.solidColor',
      'canvasConfig.padding',
      'canvasConfig.cursorSize',
      'canvasConfig.webcamPosition.x',
      'canvasConfig.webcamPosition.y',
      'canvasConfig.showWebcamOverlay',
      'audioConfig.enhanceAudio',
      'audioConfig.noiseReduction',
      'audioConfig.volumeBoost',
    ]);
  });

  it('notes nothing for a document the editor or the native side wrote', () => {
    const written = buildProjectDocument(source({ keyframes: [{ id: 1, timeMs: 0, durationMs: 4500, zoomScale: 2, focalXRatio: 0.2, focalYRatio: 0.8 }] }), 'T');
    expect(open(JSON.parse(serializeProjectDocument(written))).mended).toEqual([]);
  });

  it.each([[[1, 2]], [null], ['text'], [5]])('refuses %j as a document', (data) => {
    expect(readProjectDocument(data, { filePath: '/x.json', nowMs: NOW }).ok).toBe(false);
  });
});

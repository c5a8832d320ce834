// The preview's motion as the export steps it, pinned to one table of worked
// values that the native export's test reads too (tests/fixtures/motion_table.json):
// the project, the export request the editor sends for it, and per output
// instant the camera, the cursor, the click, the keystroke and the webcam tile.
// TAVLET_WRITE_MOTION_TABLE=1 writes the table anew from this code.
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';

import { describe, expect, it } from 'vitest';

import { buildOfflineExportConfig } from '../export/exportConfig';
import { ExportClock, exportCuts } from '../preview/exportClock';
import { buildPreviewConfig, DEFAULT_CANVAS_CONFIG, type Keyframe, type TrackingEvent } from '../project/model/types';

const TABLE = resolve(__dirname, '../../../tests/fixtures/motion_table.json');

const event = (t: number, type: string, fields: Record<string, unknown>): TrackingEvent => ({
  timestamp_ms: t,
  event_type: { type, ...fields },
});

/** The cursor sampled every 33 ms on a wandering path, clicks, typing, a key combination and a scroll. */
function trackedInput(): TrackingEvent[] {
  const events: TrackingEvent[] = [];
  for (let t = 0; t <= 9000; t += 33) {
    // Rests now and then: samples 400 ms apart, so the cursor holds and then glides.
    if (t > 6000 && t < 6800 && t % 400 > 33) continue;
    events.push(event(t, 'mouse_move', { x_ratio: 0.5 + 0.45 * Math.sin(t / 900), y_ratio: 0.5 + 0.4 * Math.cos(t / 1300) }));
  }
  const click = (t: number, action: string, x: number, y: number) => event(t, 'click', { button: 'left', action, x_ratio: x, y_ratio: y });
  events.push(click(1500, 'press', 0.8, 0.2), click(1580, 'release', 0.8, 0.2));
  events.push(click(5200, 'press', 0.9, 0.9), click(5260, 'release', 0.9, 0.9));
  events.push(click(5400, 'press', 0.9, 0.9), click(5470, 'release', 0.9, 0.9));
  for (let t = 3000; t < 3800; t += 120) {
    events.push(event(t, 'key_press', { key: 'a', shortcut: null, action: 'down' }));
    events.push(event(t + 50, 'key_press', { key: 'a', shortcut: null, action: 'up' }));
  }
  events.push(event(4000, 'key_press', { key: 'S', shortcut: 'Ctrl + S', action: 'down' }));
  events.push(event(4060, 'key_press', { key: 'S', shortcut: 'Ctrl + S', action: 'up' }));
  events.push(event(4700, 'key_press', { key: 'Z', shortcut: 'Ctrl + Shift + Z', action: 'down' }));
  events.push(event(7000, 'scroll', { delta: -120, x: 10, y: 10 }));
  return events.sort((a, b) => a.timestamp_ms - b.timestamp_ms);
}

const KEYFRAMES: Keyframe[] = [
  { id: 1, timeMs: 1000, durationMs: 2500, zoomScale: 2, focalXRatio: 0.7, focalYRatio: 0.3 },
  // No focal point: the camera follows the cursor.
  { id: 2, timeMs: 3200, durationMs: 1500, zoomScale: 1.6 },
  // Near the webcam tile, so it fades and slides aside.
  { id: 3, timeMs: 5000, durationMs: 2000, zoomScale: 2.5, focalXRatio: 0.92, focalYRatio: 0.9 },
  // No length: the default one.
  { id: 4, timeMs: 7600, zoomScale: 1.4, focalXRatio: 0.2, focalYRatio: 0.7 },
];

const CUTS = [
  { id: 'a', startMs: 2200, endMs: 2600, cutType: 'manual' },
  { id: 'b', startMs: 6100, endMs: 6450, cutType: 'dead_silence' },
];

function project() {
  const look = buildPreviewConfig({
    ...DEFAULT_CANVAS_CONFIG,
    padding: 48,
    hideTaskbar: true,
    taskbarHeight: 40,
    clickEffectDurationMs: 600,
    webcamSize: 160,
    webcamPosition: { x: 0.95, y: 0.9 },
  });
  return { look, video: { width: 1280, height: 800 }, durationMs: 9500, inMs: 300, fps: 30, cuts: CUTS, keyframes: KEYFRAMES, events: trackedInput() };
}

type Project = ReturnType<typeof project>;

function exportRequest(p: Project) {
  const scenes = [{ id: 's', sessionDir: '/session', type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: p.durationMs, events: [] }];
  return buildOfflineExportConfig({ scenes, keyframes: p.keyframes, cuts: p.cuts, trackingEvents: p.events }, p.look, {
    fps: p.fps,
    resolution: '1080p',
    inTimeMs: p.inMs,
    outTimeMs: p.durationMs,
    outputPath: '/session/out.mp4',
  });
}

/** The worked values: every 100 ms of output, sampled as a 30 fps export samples its frames. */
function workedValues(p: Project) {
  const clock = new ExportClock(
    {
      events: p.events,
      keyframes: p.keyframes,
      config: p.look,
      sceneDurationMs: p.durationMs,
      videoWidth: p.video.width,
      videoHeight: p.video.height,
      webcamPosition: p.look.webcamPosition,
    },
    p.inMs,
    exportCuts(p.cuts, p.inMs, p.durationMs, p.fps),
  );
  const frames = [];
  for (let n = 0; n * (1000 / p.fps) <= 8500; n += 3) {
    const outputMs = (n * 1000) / p.fps;
    const f = clock.frameAt(outputMs);
    frames.push({
      outputMs,
      sourceMs: f.sourceMs,
      zoom: f.camera.zoom,
      centerX: f.camera.centerX,
      centerY: f.camera.centerY,
      cursorShown: f.cursorShown,
      cursorX: f.cursor.x,
      cursorY: f.cursor.y,
      cursorScale: f.cursorScale,
      click: f.click.active ? f.click.progress : null,
      keystroke: f.keystroke,
      webcamOpacity: f.webcam.opacity,
      webcamX: f.webcam.x,
    });
  }
  return frames;
}

/** The table with each event and each frame on a line of its own. */
function tableText(table: Record<string, unknown>): string {
  const lines = (list: unknown[]) => `[\n${list.map((item) => `    ${JSON.stringify(item)}`).join(',\n')}\n  ]`;
  const request = table.request as Record<string, unknown>;
  const requestText = Object.entries(request)
    .map(([key, value]) => `    ${JSON.stringify(key)}: ${Array.isArray(value) && value.length > 3 ? lines(value).replace(/\n {4}/g, '\n      ').replace(/\n {2}\]$/, '\n    ]') : JSON.stringify(value)}`)
    .join(',\n');
  return `{\n  "project": ${JSON.stringify(table.project)},\n  "request": {\n${requestText}\n  },\n  "frames": ${lines(table.frames as unknown[])}\n}\n`;
}

describe('the motion table', () => {
  it('matches the table of worked values the native export is held to', () => {
    const p = project();
    const table = {
      project: { video: p.video, durationMs: p.durationMs, fps: p.fps },
      request: exportRequest(p),
      frames: workedValues(p),
    };
    if (process.env.TAVLET_WRITE_MOTION_TABLE === '1') writeFileSync(TABLE, tableText(table));
    const pinned = JSON.parse(readFileSync(TABLE, 'utf8'));
    expect(JSON.parse(JSON.stringify(table.request))).toEqual(pinned.request);
    expect(table.frames.length).toBe(pinned.frames.length);
    table.frames.forEach((frame, i) => {
      for (const [key, value] of Object.entries(frame)) {
        const want = pinned.frames[i][key];
        if (typeof value === 'number') expect(value, `${key} at ${frame.outputMs} ms`).toBeCloseTo(want, 9);
        else expect(value, `${key} at ${frame.outputMs} ms`).toEqual(want);
      }
    });
  });

  it('covers what it pins: zooms, a followed cursor, a fade, clicks, a pill, the cut', () => {
    const frames = JSON.parse(readFileSync(TABLE, 'utf8')).frames as ReturnType<typeof workedValues>;
    expect(Math.max(...frames.map((f) => f.zoom))).toBeGreaterThan(2.5); // an overshoot above the target
    expect(Math.min(...frames.map((f) => f.zoom))).toBeLessThan(1); // the swing back from a zoom
    expect(frames.some((f) => f.webcamOpacity < 0.5)).toBe(true);
    expect(frames.some((f) => f.click !== null)).toBe(true);
    expect(frames.some((f) => f.cursorScale > 1.2)).toBe(true);
    expect(new Set(frames.map((f) => f.keystroke))).toEqual(new Set([null, 'Ctrl + S', 'Ctrl + Shift + Z']));
    expect(frames.some((f, i) => i > 0 && f.sourceMs - frames[i - 1].sourceMs > 300)).toBe(true);
  });
});

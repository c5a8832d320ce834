// The preview and the export draw the same frame. One project (a styled look,
// a zoom keyframe with its focal point off-centre, clicks, a key combination,
// a cut, a webcam tile) is drawn at six output instants by the preview, stepped
// by its export clock, and composed by the native export's compositor (a test
// tool writing the frames it would encode); the two must agree closely in
// every frame and in every 64 x 64 block, at 16:9, 9:16 and 1:1.
import { commands } from '@vitest/browser/context';
import { describe, expect, it } from 'vitest';

import { buildOfflineExportConfig } from '../export/exportConfig';
import { backgroundLayers } from '../preview/backgrounds';
import { drawBackground } from '../preview/drawBackground';
import { drawFrame } from '../preview/drawFrame';
import { ExportClock, exportCuts } from '../preview/exportClock';
import { frameRect, withRecordingShape } from '../preview/geometry';
import { loadCachedImage } from '../preview/imageCache';
import { StillLayers } from '../preview/stillLayers';
import { LOOKS } from '../project/looks/looks';
import { buildPreviewConfig, DEFAULT_CANVAS_CONFIG, type Keyframe, type TrackingEvent } from '../project/model/types';

declare module '@vitest/browser/context' {
  interface BrowserCommands {
    composeNativeFrames(
      request: Record<string, unknown>,
      pictures: Record<string, string>,
    ): Promise<{ width: number; height: number; dir: string }>;
  }
}

const SOURCE = { width: 1280, height: 800 }; // a 16:10 screen: it must not be stretched
const WEBCAM = { width: 320, height: 240 };
const DURATION_MS = 8000;
const CUT = { id: 'cut', startMs: 5000, endMs: 5600, cutType: 'manual' };

/** A screen-like picture with hard edges and text, so a misplaced pixel shows. */
function screenPicture(): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = SOURCE.width;
  c.height = SOURCE.height;
  const ctx = c.getContext('2d')!;
  ctx.fillStyle = '#f1f5f9';
  ctx.fillRect(0, 0, c.width, c.height);
  ctx.fillStyle = '#1e293b';
  ctx.fillRect(0, 0, c.width, 40);
  for (let i = 0; i < 12; i++) {
    const x = 40 + (i % 4) * 300;
    const y = 80 + Math.floor(i / 4) * 230;
    ctx.fillStyle = `hsl(${i * 30}, 70%, 50%)`;
    ctx.fillRect(x, y, 260, 180);
    ctx.fillStyle = '#0f172a';
    ctx.font = '16px sans-serif';
    ctx.fillText(`Window ${i}: the quick brown fox`, x + 10, y + 30);
  }
  ctx.strokeStyle = '#0f172a';
  for (let x = 0; x < c.width; x += 64) {
    ctx.beginPath();
    ctx.moveTo(x + 0.5, 40);
    ctx.lineTo(x + 0.5, c.height);
    ctx.stroke();
  }
  return c;
}

function webcamPicture(): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = WEBCAM.width;
  c.height = WEBCAM.height;
  const ctx = c.getContext('2d')!;
  const g = ctx.createLinearGradient(0, 0, c.width, c.height);
  g.addColorStop(0, '#7c3aed');
  g.addColorStop(1, '#f97316');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, c.width, c.height);
  ctx.fillStyle = '#fde68a';
  ctx.beginPath();
  ctx.arc(160, 120, 70, 0, Math.PI * 2);
  ctx.fill();
  ctx.fillStyle = '#111827';
  ctx.fillRect(130, 100, 15, 15);
  ctx.fillRect(175, 100, 15, 15);
  return c;
}

function base64Of(canvas: HTMLCanvasElement): string {
  const bytes = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

const event = (t: number, type: string, fields: Record<string, unknown>): TrackingEvent => ({
  timestamp_ms: t,
  event_type: { type, ...fields },
});

/** The cursor sampled every 33 ms, two clicks, one key combination (press and release). */
function trackedInput(): TrackingEvent[] {
  const events: TrackingEvent[] = [];
  for (let t = 0; t <= DURATION_MS; t += 33) {
    events.push(event(t, 'mouse_move', { x_ratio: 0.3 + 0.4 * Math.sin(t / 1500), y_ratio: 0.4 + 0.2 * Math.cos(t / 1100) }));
  }
  const click = (t: number, action: string) => event(t, 'click', { button: 'left', action, x_ratio: 0.6, y_ratio: 0.35 });
  events.push(click(2000, 'press'), click(2080, 'release'), click(4300, 'press'), click(4380, 'release'));
  events.push(event(3000, 'key_press', { key: 'P', shortcut: 'Ctrl + Shift + P', action: 'down' }));
  events.push(event(3090, 'key_press', { key: 'P', shortcut: 'Ctrl + Shift + P', action: 'up' }));
  return events.sort((a, b) => a.timestamp_ms - b.timestamp_ms);
}

const KEYFRAMES: Keyframe[] = [{ id: 1, timeMs: 1000, durationMs: 3000, zoomScale: 2, focalXRatio: 0.7, focalYRatio: 0.3 }];
// At rest, zooming in, 100 ms after a click, inside the zoom with the key
// combination's pill, zooming out after the second click, just after the cut.
const INSTANTS = [500, 1250, 2100, 3300, 4450, 5050];

interface Difference {
  mean: number;
  worstBlock: number;
}

/** Mean absolute difference per channel, over the frame and over its worst 64 x 64 block. */
function difference(a: Uint8ClampedArray, b: Uint8Array, width: number, height: number): Difference {
  let total = 0;
  const blocksX = Math.ceil(width / 64);
  const sums = new Float64Array(blocksX * Math.ceil(height / 64));
  const counts = new Float64Array(sums.length);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const d = Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
      total += d;
      const block = Math.floor(y / 64) * blocksX + Math.floor(x / 64);
      sums[block] += d;
      counts[block] += 3;
    }
  }
  let worstBlock = 0;
  for (let k = 0; k < sums.length; k++) worstBlock = Math.max(worstBlock, sums[k] / counts[k]);
  return { mean: total / (width * height * 3), worstBlock };
}

async function nativeFrame(dir: string, index: number): Promise<Uint8Array> {
  const response = await fetch(`${dir}/frame_${index}.rgba`);
  return new Uint8Array(await response.arrayBuffer());
}

describe('preview and export parity', () => {
  const screen = screenPicture();
  const webcam = webcamPicture();
  const pictures = { source: base64Of(screen), webcam: base64Of(webcam) };
  const events = trackedInput();

  it.each(['16:9', '9:16', '1:1'])('draw the same frames at %s', async (aspectRatio) => {
    const look = {
      ...buildPreviewConfig({
        ...DEFAULT_CANVAS_CONFIG,
        aspectRatio,
        bgType: 'cosmic',
        padding: 56,
        borderRadius: 20,
        shadowBlur: 36,
        cursorSize: 120,
        webcamSize: 150,
        webcamPosition: { x: 0.9, y: 0.85 },
      }),
    };
    const scenes = [{ id: 's', sessionDir: '/session', type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: DURATION_MS, events: [] }];
    const config = buildOfflineExportConfig({ scenes, keyframes: KEYFRAMES, cuts: [CUT], trackingEvents: events }, look, {
      fps: 60,
      resolution: '1080p',
      inTimeMs: 0,
      outTimeMs: DURATION_MS,
      outputPath: '/session/out.mp4',
    });
    const native = await commands.composeNativeFrames(
      {
        config,
        source_width: SOURCE.width,
        source_height: SOURCE.height,
        webcam_width: WEBCAM.width,
        webcam_height: WEBCAM.height,
        duration_ms: DURATION_MS,
        output_ms: INSTANTS,
      },
      pictures,
    );
    const frame = frameRect(aspectRatio);
    expect([native.width, native.height]).toEqual(
      aspectRatio === '9:16' ? [1080, 1920] : aspectRatio === '1:1' ? [1080, 1080] : [1920, 1080],
    );

    const canvas = document.createElement('canvas');
    canvas.width = native.width;
    canvas.height = native.height;
    const ctx = canvas.getContext('2d')!;
    const s = native.height / frame.height;
    ctx.setTransform(s, 0, 0, s, -frame.x * s, 0);
    const clock = new ExportClock(
      {
        events,
        keyframes: KEYFRAMES,
        config: look,
        sceneDurationMs: DURATION_MS,
        videoWidth: SOURCE.width,
        videoHeight: SOURCE.height,
        webcamPosition: look.webcamPosition,
      },
      0,
      exportCuts([CUT], 0, DURATION_MS, 60),
    );
    const still = new StillLayers();
    // The card as the preview draws it, in the recording's shape once its size is known.
    const drawn = withRecordingShape(look, SOURCE.width, SOURCE.height);
    const results: string[] = [];
    for (let n = 0; n < INSTANTS.length; n++) {
      const state = clock.frameAt(INSTANTS[n]);
      drawFrame(ctx, {
        config: drawn,
        camera: state.camera,
        cursor: state.cursorShown ? state.cursor : null,
        cursorScale: state.cursorScale,
        click: state.click,
        video: { source: screen, width: SOURCE.width, height: SOURCE.height },
        webcam: {
          place: state.webcam,
          player: { source: webcam, readyState: 4, currentTime: 1, width: WEBCAM.width, height: WEBCAM.height },
        },
        keystroke: state.keystroke,
      }, still);
      const mine = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      const d = difference(mine, await nativeFrame(native.dir, n), canvas.width, canvas.height);
      results.push(`${INSTANTS[n]} ms: mean ${d.mean.toFixed(2)}, worst block ${d.worstBlock.toFixed(1)}`);
    }
    console.log(`[parity] ${aspectRatio}\n${results.join('\n')}`);
    for (const line of results) {
      const [, mean, worst] = line.match(/mean ([\d.]+), worst block ([\d.]+)/)!.map(Number);
      expect(mean, line).toBeLessThanOrEqual(3);
      expect(worst, line).toBeLessThanOrEqual(20);
    }
  }, 120_000);

  it('paints every background id alike on both sides', async () => {
    const ids = [
      ...Object.keys(LOOKS.backgrounds.wallpapers),
      'solid',
      'custom',
      ...Object.keys(LOOKS.backgrounds.presets),
      'gradient',
    ];
    const input = { solidColor: '#3b82f6', customGradientColors: ['#8b5cf6', '#06b6d4'] as [string, string] };
    for (const id of ids) {
      for (const layer of backgroundLayers({ ...input, bgType: id })) {
        if (layer.kind === 'wallpaper') await loadCachedImage(layer.url).decode();
      }
    }
    const native = await commands.composeNativeFrames(
      { backgrounds: ids, solid_color: input.solidColor, custom_gradient_colors: input.customGradientColors },
      {},
    );
    const canvas = document.createElement('canvas');
    canvas.width = native.width;
    canvas.height = native.height;
    const ctx = canvas.getContext('2d')!;
    ctx.setTransform(native.width / 1920, 0, 0, native.height / 1080, 0, 0);
    const worst: string[] = [];
    for (let n = 0; n < ids.length; n++) {
      ctx.clearRect(0, 0, 1920, 1080);
      drawBackground(ctx, { ...input, bgType: ids[n] });
      const mine = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      const theirs = await nativeFrame(native.dir, n);
      let most = 0;
      for (let gy = 0; gy < 9; gy++) {
        for (let gx = 0; gx < 16; gx++) {
          const x = Math.round((gx + 0.5) * (canvas.width / 16));
          const y = Math.round((gy + 0.5) * (canvas.height / 9));
          const i = (y * canvas.width + x) * 4;
          for (let c = 0; c < 3; c++) most = Math.max(most, Math.abs(mine[i + c] - theirs[i + c]));
        }
      }
      worst.push(`${ids[n]} ${most}`);
      expect(most, ids[n]).toBeLessThanOrEqual(8);
    }
    console.log(`[parity] backgrounds, largest difference on the grid: ${worst.join(', ')}`);
  }, 120_000);
});

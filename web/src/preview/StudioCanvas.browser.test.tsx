import '../index.css';

import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { buildPreviewConfig, DEFAULT_CANVAS_CONFIG, type PreviewConfig, type Scene } from '../project/model/types';
import { dispatchWindowEvent, onWindowEvent } from '../api/windowEvents';
import { drawFrame, type PreviewFrame } from './drawFrame';
import { previewClock, setExportClockMode } from './previewClock';
import { StudioCanvas, type StudioCanvasProps } from './StudioCanvas';

const LOOK: PreviewConfig = { ...buildPreviewConfig(DEFAULT_CANVAS_CONFIG), bgType: 'solid', solidColor: '#123456', padding: 40 };

const scene = (over: Partial<Scene> = {}): Scene => ({
  id: 'scene-1',
  sessionDir: '/tmp/session',
  type: 'record',
  videoSrc: '',
  audioSrc: '',
  webcamSrc: '',
  durationMs: 10_000,
  events: [],
  ...over,
});

function props(patch: Partial<StudioCanvasProps> = {}): StudioCanvasProps {
  return {
    scenes: [scene()],
    keyframes: [],
    trackingEvents: [],
    isPlaying: false,
    seekTimeMs: null,
    config: LOOK,
    cuts: [],
    previewCutRange: null,
    activeShortcut: 'Ctrl + Shift + R',
    webcamSrc: null,
    onTimeUpdate: () => undefined,
    onAddKeyframeAtPosition: () => undefined,
    onWebcamMove: () => undefined,
    onPlayStateChange: () => undefined,
    ...patch,
  };
}

/** The preview in a 1008 x 588 box: a 960 x 540 canvas after the 24 px margin. */
function mount(p: StudioCanvasProps) {
  const view = render(
    <div style={{ width: 1008, height: 588 }}>
      <StudioCanvas {...p} />
    </div>,
  );
  const canvas = view.container.querySelector('canvas')!;
  return { ...view, canvas };
}

/** The pixel shown at a point of the 1920 x 1080 composition. */
function pixel(canvas: HTMLCanvasElement, x: number, y: number): number[] {
  const px = Math.floor((x * canvas.width) / 1920);
  const py = Math.floor((y * canvas.height) / 1080);
  return Array.from(canvas.getContext('2d')!.getImageData(px, py, 1, 1).data);
}

/** Counts the animation frames the page asks for until `stop()`. */
function countFrameRequests() {
  const original = window.requestAnimationFrame;
  let count = 0;
  window.requestAnimationFrame = (callback) => {
    count++;
    return original.call(window, callback);
  };
  return {
    get count() {
      return count;
    },
    stop: () => {
      window.requestAnimationFrame = original;
    },
  };
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Waits until the page has asked for no animation frame during a whole `quietMs` (the springs have come to rest). */
async function untilStill(frames: { readonly count: number }, quietMs = 300, timeoutMs = 5000) {
  const deadline = performance.now() + timeoutMs;
  for (;;) {
    const before = frames.count;
    await sleep(quietMs);
    if (frames.count === before) return;
    if (performance.now() > deadline) throw new Error(`still asking for frames after ${timeoutMs} ms`);
  }
}

function pressAt(canvas: HTMLCanvasElement, canvasX: number, canvasY: number) {
  const rect = canvas.getBoundingClientRect();
  const init = {
    bubbles: true,
    button: 0,
    clientX: rect.left + (canvasX * rect.width) / 1920,
    clientY: rect.top + (canvasY * rect.height) / 1080,
  };
  canvas.dispatchEvent(new MouseEvent('mousedown', init));
  window.dispatchEvent(new MouseEvent('mouseup', init));
}

const near = (a: number[], b: number[], tolerance = 2) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('StudioCanvas drawing', () => {
  it('fits the 1920 x 1080 composition into its box, on a store of the pixels shown, with a solid background and the placeholder window', async () => {
    const { canvas } = mount(props());
    const rect = canvas.getBoundingClientRect();
    expect(Math.round(rect.width)).toBe(960);
    expect(Math.round(rect.height)).toBe(540);
    const ratio = window.devicePixelRatio;
    expect([canvas.width, canvas.height]).toEqual([Math.round(960 * ratio), Math.round(540 * ratio)]);
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
    // Left of the card centre, clear of the cursor drawn at the centre: the placeholder's "#1e293b".
    expect(near(pixel(canvas, 930, 540), [0x1e, 0x29, 0x3b, 255])).toBe(true);
  });

  it('draws nothing without scenes', async () => {
    const { canvas } = mount(props({ scenes: [] }));
    await new Promise((r) => setTimeout(r, 100));
    expect(pixel(canvas, 2, 2)).toEqual([0, 0, 0, 0]);
  });

  it('draws the elements in their order, each in its own saved state', () => {
    const ctx = document.createElement('canvas').getContext('2d')!;
    const log: string[] = [];
    let depth = 0;
    const recording = new Proxy(ctx, {
      get(target, key) {
        const value = Reflect.get(target, key, target);
        if (typeof value !== 'function') return value;
        return (...args: unknown[]) => {
          if (key === 'save') depth++;
          if (key === 'restore') depth--;
          if (key === 'clip' || key === 'clearRect') log.push(String(key));
          if (key === 'fillText') log.push(`text ${String(args[0])}`);
          return (value as (...a: unknown[]) => unknown).apply(target, args);
        };
      },
      set(target, key, value) {
        if (key === 'fillStyle' || key === 'strokeStyle') log.push(`${String(key)} ${String(value)}`);
        return Reflect.set(target, key, value, target);
      },
    });
    const frame: PreviewFrame = {
      config: LOOK,
      camera: { zoom: 1, centerX: 960, centerY: 540 },
      cursor: { x: 500, y: 500 },
      cursorScale: 1,
      click: { active: true, progress: 0.3 },
      video: null,
      webcam: { place: { x: 1600, y: 800, shadowY: 815, side: 110, opacity: 1, slide: 0 }, player: null },
      keystroke: 'Ctrl + Shift + R',
    };
    drawFrame(recording, frame);
    const order = [
      'clearRect',
      'fillStyle #123456', // background
      'fillStyle #0f172a', // card
      'clip', // recording
      'fillStyle #1e293b', // placeholder window
      'fillStyle #000000', // "mac" cursor
      'strokeStyle #f59e0b', // ripple outline
      'text WEBCAM',
      'text Ctrl + Shift + R',
    ].map((entry) => log.indexOf(entry));
    expect(order.every((index) => index >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(depth).toBe(0);
  });
});

describe('StudioCanvas at rest', () => {
  it('asks for no frames while nothing changes, and draws a changed look at once', async () => {
    const view = mount(props());
    const { canvas } = view;
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
    const frames = countFrameRequests();
    try {
      // The cursor and camera springs come to rest within a second or two; then nothing is asked for.
      await untilStill(frames);
      const still = frames.count;
      await sleep(500);
      expect(frames.count).toBe(still);
      view.rerender(
        <div style={{ width: 1008, height: 588 }}>
          <StudioCanvas {...props({ config: { ...LOOK, solidColor: '#654321' } })} />
        </div>,
      );
      await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x65, 0x43, 0x21, 255]));
      expect(frames.count).toBeGreaterThan(still);
      await untilStill(frames);
    } finally {
      frames.stop();
    }
  });

  it('resizes its store with its box and draws again', async () => {
    const view = mount(props());
    const { canvas } = view;
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
    (view.container.firstElementChild as HTMLElement).style.width = '688px';
    const ratio = window.devicePixelRatio;
    await waitFor(() => expect(canvas.width).toBe(Math.round(640 * ratio)));
    expect(Math.round(canvas.getBoundingClientRect().width)).toBe(640);
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
  });
});

describe('StudioCanvas pointer', () => {
  it('reports the centre of the recording at zoom 1 as (0.5, 0.5)', async () => {
    const onAdd = vi.fn();
    const { canvas } = mount(props({ onAddKeyframeAtPosition: onAdd }));
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
    pressAt(canvas, 960, 540);
    expect(onAdd).toHaveBeenCalledTimes(1);
    expect(onAdd.mock.calls[0][0]).toBeCloseTo(0.5, 2);
    expect(onAdd.mock.calls[0][1]).toBeCloseTo(0.5, 2);
  });

  it('reports the point under the pointer once the camera has zoomed 2x', async () => {
    const onAdd = vi.fn();
    // The cursor rests on the focal point (0.25, 0.25) = canvas (500, 290), so the camera centres there.
    const trackingEvents = [{ timestamp_ms: 0, event_type: { type: 'mouse_move', x_ratio: 0.25, y_ratio: 0.25 } }];
    const keyframes = [{ id: 1, timeMs: 0, durationMs: 60_000, zoomScale: 2, focalXRatio: 0.25, focalYRatio: 0.25 }];
    const { canvas } = mount(props({ onAddKeyframeAtPosition: onAdd, trackingEvents, keyframes }));
    // Once the camera springs have settled, the canvas centre shows the content
    // point (500 + 460 / 2, 290 + 250 / 2) = (730, 415).
    await waitFor(
      () => {
        pressAt(canvas, 960, 540);
        const [x, y] = onAdd.mock.calls.at(-1)!;
        expect(x).toBeCloseTo(690 / 1840, 2);
        expect(y).toBeCloseTo(375 / 1000, 2);
      },
      { timeout: 20_000, interval: 200 },
    );
  });

  it('drags the webcam to the content edge and never adds a keyframe for it', async () => {
    const onAdd = vi.fn();
    const onMove = vi.fn();
    const { canvas } = mount(props({ onAddKeyframeAtPosition: onAdd, onWebcamMove: onMove }));
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
    // Default position (0.88, 0.85) with padding 40: box at (1562.4, 810.5), side 110.
    const rect = canvas.getBoundingClientRect();
    const at = (x: number, y: number) => ({ bubbles: true, button: 0, clientX: rect.left + x / 2, clientY: rect.top + y / 2 });
    canvas.dispatchEvent(new MouseEvent('mousedown', at(1600, 850)));
    window.dispatchEvent(new MouseEvent('mousemove', at(4000, -500)));
    window.dispatchEvent(new MouseEvent('mouseup', at(4000, -500)));
    expect(onAdd).not.toHaveBeenCalled();
    expect(onMove).toHaveBeenCalledWith({ x: 1, y: 0 });
  });
});

describe('StudioCanvas clock events', () => {
  it('answers a seek with one event carrying the time as given, and settles it', async () => {
    const times: number[] = [];
    const stop = onWindowEvent('player-time-update', (d) => times.push(d.timeMs));
    const settled = vi.fn();
    const unsubscribe = previewClock.onSeekSettled(settled);
    const view = mount(props());
    view.rerender(
      <div style={{ width: 1008, height: 588 }}>
        <StudioCanvas {...props({ seekTimeMs: -500 })} />
      </div>,
    );
    expect(times).toContain(-500);
    expect(previewClock.getTimeMs()).toBe(0);
    await waitFor(() => expect(settled).toHaveBeenCalledWith(-500));
    stop();
    unsubscribe();
  });

  it('follows the timeline scrub, sends the clock with the frames it draws, then goes still', async () => {
    const { canvas } = mount(props());
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
    const times: number[] = [];
    const stop = onWindowEvent('player-time-update', (d) => times.push(d.timeMs));
    dispatchWindowEvent('studio-scrub-time', { timeMs: 4321 });
    await waitFor(() => expect(times.length).toBeGreaterThan(0));
    expect(times.every((t) => t === 4321)).toBe(true);
    expect(previewClock.getTimeMs()).toBe(4321);
    const frames = countFrameRequests();
    try {
      await untilStill(frames);
    } finally {
      frames.stop();
    }
    const sent = times.length;
    await sleep(300);
    expect(times.length).toBe(sent);
    stop();
  });

  it('neither draws nor reports while a native export runs, and resumes after it', async () => {
    const { canvas } = mount(props());
    await waitFor(() => expect(pixel(canvas, 2, 2)).toEqual([0x12, 0x34, 0x56, 255]));
    setExportClockMode(true);
    try {
      await new Promise((r) => setTimeout(r, 50));
      const times: number[] = [];
      const stop = onWindowEvent('player-time-update', (d) => times.push(d.timeMs));
      await new Promise((r) => setTimeout(r, 200));
      stop();
      expect(times).toEqual([]);
    } finally {
      setExportClockMode(false);
    }
    const after: number[] = [];
    const stop = onWindowEvent('player-time-update', (d) => after.push(d.timeMs));
    await waitFor(() => expect(after.length).toBeGreaterThan(0));
    stop();
  });
});

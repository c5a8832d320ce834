import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { buildPreviewConfig, DEFAULT_CANVAS_CONFIG, type Scene } from '../project/model/types';
import { dispatchWindowEvent } from '../api/windowEvents';
import { preloadVideos } from '../project/session/earlyVideos';
import { previewClock } from './previewClock';
import { recordCanvasClip } from './recordedClip';
import { StudioCanvas, type StudioCanvasProps } from './StudioCanvas';

/** Red for its first half, green for its second (or the colours given). */
const recordClip = (durationMs: number, [first, second] = ['#ff0000', '#00ff00']) =>
  recordCanvasClip(160, 90, durationMs, (ctx, _step, elapsedMs) => {
    ctx.fillStyle = elapsedMs < durationMs / 2 ? first : second;
    ctx.fillRect(0, 0, 160, 90);
  });

const scene = (id: string, videoSrc: string): Scene => ({
  id,
  sessionDir: '/tmp/session',
  type: 'record',
  videoSrc,
  audioSrc: '',
  webcamSrc: '',
  durationMs: 1200,
  events: [],
});

afterEach(() => cleanup());

/** Runs `start` (calls of preloadVideos); resolves once the player it left for `src` shows its first picture. */
async function preloadedFor(src: string, start: () => void): Promise<void> {
  const made: HTMLVideoElement[] = [];
  const create = document.createElement.bind(document);
  const spy = vi.spyOn(document, 'createElement').mockImplementation((tag: string, options?: ElementCreationOptions) => {
    const element = create(tag, options);
    if (element instanceof HTMLVideoElement) made.push(element);
    return element;
  });
  try {
    start();
  } finally {
    spy.mockRestore();
  }
  await waitFor(() => expect(made.find((video) => video.getAttribute('src') === src)?.readyState).toBeGreaterThanOrEqual(2));
}

/** The colour at the centre of the composition. */
function centre(canvas: HTMLCanvasElement): Uint8ClampedArray {
  return canvas.getContext('2d')!.getImageData(Math.floor(canvas.width / 2), Math.floor(canvas.height / 2), 1, 1).data;
}

const look = { ...buildPreviewConfig(DEFAULT_CANVAS_CONFIG), padding: 40, cursorStyle: 'none', showWebcam: false };

function canvasProps(scenes: Scene[], patch: Partial<StudioCanvasProps> = {}): StudioCanvasProps {
  return {
    scenes,
    keyframes: [],
    trackingEvents: [],
    isPlaying: false,
    seekTimeMs: null,
    config: look,
    cuts: [],
    previewCutRange: null,
    activeShortcut: '',
    webcamSrc: null,
    onTimeUpdate: () => undefined,
    onAddKeyframeAtPosition: () => undefined,
    onWebcamMove: () => undefined,
    onPlayStateChange: () => undefined,
    ...patch,
  };
}

describe('StudioCanvas with real media', () => {
  it('plays the video into the card and crosses into the next scene', async () => {
    const url = await recordClip(1200);
    const onPlayStateChange = vi.fn();
    const config = { ...buildPreviewConfig(DEFAULT_CANVAS_CONFIG), padding: 40, cursorStyle: 'none', showWebcam: false };
    const view = render(
      <StudioCanvas
        scenes={[scene('a', url), scene('b', url)]}
        keyframes={[]}
        trackingEvents={[]}
        isPlaying
        seekTimeMs={null}
        config={config}
        cuts={[]}
        previewCutRange={null}
        activeShortcut=""
        webcamSrc={null}
        onTimeUpdate={() => undefined}
        onAddKeyframeAtPosition={() => undefined}
        onWebcamMove={() => undefined}
        onPlayStateChange={onPlayStateChange}
      />,
    );
    const canvas = view.container.querySelector('canvas')!;
    const [first, second] = Array.from(view.container.querySelectorAll('video'));
    const secondPlaying = new Promise((resolve) => second.addEventListener('playing', resolve, { once: true }));
    // The video's own colour reaches the card (red first, not the placeholder's slate).
    await waitFor(() => {
      const [r, g, b] = centre(canvas);
      expect(r + g).toBeGreaterThan(200);
      expect(b).toBeLessThan(80);
    });
    await secondPlaying;
    expect(first.paused).toBe(true);
    expect(previewClock.getTimeMs()).toBeGreaterThanOrEqual(1200);
    expect(onPlayStateChange).not.toHaveBeenCalled();
    // The second scene plays to its end, where playback stops at the total.
    await waitFor(() => expect(onPlayStateChange).toHaveBeenCalledWith(false));
    expect(previewClock.getTimeMs()).toBe(2400);
    URL.revokeObjectURL(url);
  });

  it('starts and stops its players on a play request, ahead of the editor state', async () => {
    const url = await recordClip(1200);
    const view = render(<StudioCanvas {...canvasProps([scene('a', url)])} />);
    const video = view.container.querySelector('video')!;
    await waitFor(() => expect(video.readyState).toBeGreaterThanOrEqual(2));
    await waitFor(() => expect(previewClock.getTimeMs()).toBe(0));
    dispatchWindowEvent('studio-play-request', { playing: true });
    expect(video.paused).toBe(false);
    await waitFor(() => expect(previewClock.getTimeMs()).toBeGreaterThan(100));
    dispatchWindowEvent('studio-play-request', { playing: false });
    expect(video.paused).toBe(true);
    URL.revokeObjectURL(url);
  });

  it('draws the frame a paused seek lands on, without frames in between', async () => {
    const url = await recordClip(1200);
    const scenes = [scene('a', url)];
    const view = render(<StudioCanvas {...canvasProps(scenes)} />);
    const canvas = view.container.querySelector('canvas')!;
    const video = view.container.querySelector('video')!;
    await new Promise((resolve) => (video.readyState >= 2 ? resolve(null) : video.addEventListener('loadeddata', resolve, { once: true })));
    const red = ([r, g, b]: Uint8ClampedArray) => r > 150 && g < 90 && b < 90;
    const green = ([r, g, b]: Uint8ClampedArray) => g > 150 && r < 90 && b < 90;
    await waitFor(() => expect(red(centre(canvas))).toBe(true));

    // Once still, no animation frame is asked for; the seek's new picture is drawn by itself.
    const original = window.requestAnimationFrame;
    let frames = 0;
    window.requestAnimationFrame = (callback) => {
      frames++;
      return original.call(window, callback);
    };
    try {
      await waitFor(async () => {
        const before = frames;
        await new Promise((r) => setTimeout(r, 300));
        expect(frames).toBe(before);
      });
      view.rerender(<StudioCanvas {...canvasProps(scenes, { seekTimeMs: 1000 })} />);
      await waitFor(() => expect(green(centre(canvas))).toBe(true));
    } finally {
      window.requestAnimationFrame = original;
    }
    URL.revokeObjectURL(url);
  });

  it('starts its picture workers only once the scene\'s first picture has been drawn', async () => {
    const url = await recordClip(1200);
    const started: Worker[] = [];
    const RealWorker = window.Worker;
    window.Worker = class extends RealWorker {
      constructor(...args: ConstructorParameters<typeof Worker>) {
        super(...args);
        started.push(this);
      }
    };
    try {
      const view = render(<StudioCanvas {...canvasProps([scene('a', url)])} />);
      expect(started).toHaveLength(0);
      await waitFor(() => {
        const [r, g, b] = centre(view.container.querySelector('canvas')!);
        expect([r > 150, g < 90, b < 90]).toEqual([true, true, true]);
      });
      await waitFor(() => expect(started).toHaveLength(2));
    } finally {
      window.Worker = RealWorker;
      URL.revokeObjectURL(url);
    }
  });

  it('takes up the player an opening project started for its scene\'s address, without loading it again; another address gets its own', async () => {
    const [early, other] = await Promise.all([recordClip(1200), recordClip(1200)]);
    await preloadedFor(early, () => {
      preloadVideos([early, other]);
      // The open that started them is overtaken: a player for an address no longer asked for is dropped.
      preloadVideos([early]);
    });
    const load = vi.spyOn(HTMLMediaElement.prototype, 'load');
    try {
      const view = render(<StudioCanvas {...canvasProps([scene('a', early), scene('b', other)])} />);
      const [first, second] = Array.from(view.container.querySelectorAll('video'));
      // Loaded before the preview was shown; the other is only beginning.
      expect([first.dataset.sceneId, first.readyState >= 2]).toEqual(['a', true]);
      expect([second.dataset.sceneId, second.readyState]).toEqual(['b', 0]);
      expect(first.getAttribute('src')).toBe(early);
      await waitFor(() => {
        const [r, g, b] = centre(view.container.querySelector('canvas')!);
        expect([r > 150, g < 90, b < 90]).toEqual([true, true, true]);
      });
      expect(load.mock.contexts).not.toContain(first);
      expect(load.mock.contexts).not.toContain(second);
      // The open project opened again: its scene stays, with a new address whose player was started.
      await preloadedFor(other, () => preloadVideos([other]));
      view.rerender(<StudioCanvas {...canvasProps([scene('a', other)])} />);
      const again = view.container.querySelector('video')!;
      expect([again.dataset.sceneId, again.getAttribute('src'), again.readyState >= 2, first.isConnected]).toEqual(['a', other, true, false]);
      expect(load.mock.contexts).not.toContain(again);
      // A scene shown again later (its player dropped with it) loads afresh.
      view.rerender(<StudioCanvas {...canvasProps([scene('c', early)])} />);
      expect(view.container.querySelector('video')!.readyState).toBe(0);
    } finally {
      load.mockRestore();
      URL.revokeObjectURL(early);
      URL.revokeObjectURL(other);
    }
  });

  it('keeps showing a scene\'s loaded video while its new one loads, and swaps once the new one shows its picture at the playhead, paused', async () => {
    // The old one long enough to play on while the new one waits.
    const [raw, mixed] = await Promise.all([recordClip(3000), recordClip(1200, ['#0000ff', '#ffff00'])]);
    const load = vi.spyOn(HTMLMediaElement.prototype, 'load');
    const yellow = (c: Uint8ClampedArray) => c[0] > 150 && c[1] > 150 && c[2] < 90;
    const red = (c: Uint8ClampedArray) => c[0] > 150 && c[1] < 90 && c[2] < 90;
    try {
      const view = render(<StudioCanvas {...canvasProps([scene('a', raw)])} />);
      const canvas = view.container.querySelector('canvas')!;
      const old = view.container.querySelector('video')!;
      await waitFor(() => expect(old.readyState).toBeGreaterThanOrEqual(2));
      view.rerender(<StudioCanvas {...canvasProps([scene('a', raw)], { seekTimeMs: 300 })} />);
      await waitFor(() => expect(red(centre(canvas))).toBe(true));

      // Playing when the new video comes: the old player plays on, nothing swaps until the pause.
      view.rerender(<StudioCanvas {...canvasProps([scene('a', mixed)], { isPlaying: true })} />);
      expect(view.container.querySelector('video')).toBe(old);
      await waitFor(() => expect(old.paused).toBe(false));
      await new Promise((r) => setTimeout(r, 200));
      expect(view.container.querySelector('video')).toBe(old);

      view.rerender(<StudioCanvas {...canvasProps([scene('a', mixed)], { isPlaying: false, seekTimeMs: 900 })} />);
      await waitFor(() => expect(view.container.querySelector('video')).not.toBe(old));
      const swapped = view.container.querySelector('video')!;
      // Swapped in with its picture at the playhead, not loaded again nor seeked by the swap.
      expect([swapped.getAttribute('src'), swapped.readyState >= 2, Math.abs(swapped.currentTime - 0.9) < 0.01, swapped.seeking]).toEqual([mixed, true, true, false]);
      expect(load.mock.contexts).not.toContain(swapped);
      await waitFor(() => expect(yellow(centre(canvas))).toBe(true));

      // A new video that cannot be read holds nothing up: it is placed as it is.
      view.rerender(<StudioCanvas {...canvasProps([scene('a', 'blob:null/no-such-video')])} />);
      await waitFor(() => expect(view.container.querySelector('video')!.getAttribute('src')).toBe('blob:null/no-such-video'));
    } finally {
      load.mockRestore();
      URL.revokeObjectURL(raw);
      URL.revokeObjectURL(mixed);
    }
  });
});

import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { buildPreviewConfig, DEFAULT_CANVAS_CONFIG, type Scene } from '../project/model/types';
import { previewClock } from './previewClock';
import { StudioCanvas } from './StudioCanvas';

/** A short red-to-green webm made in the page, so the test needs no media file. */
async function recordClip(durationMs: number): Promise<string> {
  const canvas = document.createElement('canvas');
  canvas.width = 160;
  canvas.height = 90;
  const ctx = canvas.getContext('2d')!;
  const stream = canvas.captureStream(30);
  const recorder = new MediaRecorder(stream, { mimeType: 'video/webm;codecs=vp8' });
  const chunks: Blob[] = [];
  recorder.ondataavailable = (e) => chunks.push(e.data);
  const started = performance.now();
  const paint = setInterval(() => {
    ctx.fillStyle = performance.now() - started < durationMs / 2 ? '#ff0000' : '#00ff00';
    ctx.fillRect(0, 0, 160, 90);
  }, 20);
  const stopped = new Promise((r) => (recorder.onstop = r));
  recorder.start();
  await new Promise((r) => setTimeout(r, durationMs));
  recorder.stop();
  await stopped;
  clearInterval(paint);
  return URL.createObjectURL(new Blob(chunks, { type: 'video/webm' }));
}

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
      const [r, g, b] = canvas.getContext('2d')!.getImageData(960, 540, 1, 1).data;
      expect(r + g).toBeGreaterThan(200);
      expect(b).toBeLessThan(80);
    }, { timeout: 8000 });
    await secondPlaying;
    expect(first.paused).toBe(true);
    expect(previewClock.getTimeMs()).toBeGreaterThanOrEqual(1200);
    expect(onPlayStateChange).not.toHaveBeenCalled();
    // The second scene plays to its end, where playback stops at the total.
    await waitFor(() => expect(onPlayStateChange).toHaveBeenCalledWith(false), { timeout: 10_000 });
    expect(previewClock.getTimeMs()).toBe(2400);
    URL.revokeObjectURL(url);
  }, 30_000);
});

import { afterEach, describe, expect, it } from 'vitest';

import { watchVideoFrames } from './mediaFrames';
import { recordCanvasClip } from './recordedClip';

/** A hue that changes every frame. */
const recordClip = (durationMs: number) =>
  recordCanvasClip(160, 90, durationMs, (ctx, step) => {
    ctx.fillStyle = `hsl(${step * 10}, 80%, 50%)`;
    ctx.fillRect(0, 0, 160, 90);
  });

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const once = (target: EventTarget, name: string) => new Promise((r) => target.addEventListener(name, r, { once: true }));

let video: HTMLVideoElement | null = null;
afterEach(() => {
  video?.remove();
  video = null;
});

describe('watchVideoFrames on a hidden player', () => {
  it('hears every presented frame while playing, a paused seek, and nothing once stopped', async () => {
    const url = await recordClip(2000);
    video = document.createElement('video');
    // Hidden as the preview hides its players.
    Object.assign(video.style, { position: 'fixed', left: '0', top: '0', width: '1px', height: '1px', opacity: '0', pointerEvents: 'none' });
    video.muted = true;
    video.src = url;
    document.body.appendChild(video);
    await once(video, 'loadeddata');

    let pictures = 0;
    const stop = watchVideoFrames(video, () => pictures++);
    await video.play();
    // A 30 fps clip presents about 30 frames a second; events alone would give
    // one or two. Waited for, not timed: a busy machine presents them later.
    await expect.poll(() => pictures).toBeGreaterThan(10);
    video.pause();

    await sleep(100);
    const beforeSeek = pictures;
    video.currentTime = 0.2;
    await once(video, 'seeked');
    await expect.poll(() => pictures).toBeGreaterThan(beforeSeek);

    stop();
    const stoppedAt = pictures;
    await video.play();
    await sleep(300);
    expect(pictures).toBe(stoppedAt);
    URL.revokeObjectURL(url);
  });
});

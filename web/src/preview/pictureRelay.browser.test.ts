import { afterEach, describe, expect, it } from 'vitest';

import { PictureRelay } from './pictureRelay';
import { recordCanvasClip } from './recordedClip';

/** Bands of colour that change every frame. */
const recordClip = (durationMs: number) =>
  recordCanvasClip(320, 180, durationMs, (ctx, step) => {
    for (let band = 0; band < 8; band++) {
      ctx.fillStyle = `hsl(${(step * 10 + band * 45) % 360}, 80%, ${30 + band * 5}%)`;
      ctx.fillRect(band * 40, 0, 40, 180);
    }
  });

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const once = (target: EventTarget, name: string) => new Promise((r) => target.addEventListener(name, r, { once: true }));

/** The pixels of `source` drawn scaled down, as the preview draws the recording. */
function pixels(source: CanvasImageSource): Uint8ClampedArray {
  const canvas = document.createElement('canvas');
  canvas.width = 120;
  canvas.height = 68;
  const ctx = canvas.getContext('2d')!;
  ctx.setTransform(0.35, 0, 0, 0.35, 2, 3);
  ctx.drawImage(source, 0, 0, 320, 180, 0, 0, 320, 180);
  return ctx.getImageData(0, 0, canvas.width, canvas.height).data;
}

let video: HTMLVideoElement | null = null;
let relay: PictureRelay | null = null;
afterEach(() => {
  relay?.dispose();
  relay = null;
  video?.remove();
  video = null;
});

async function hiddenPlayer(): Promise<HTMLVideoElement> {
  const url = await recordClip(1500);
  const v = document.createElement('video');
  Object.assign(v.style, { position: 'fixed', left: '0', top: '0', width: '1px', height: '1px', opacity: '0', pointerEvents: 'none' });
  v.muted = true;
  v.src = url;
  document.body.appendChild(v);
  await once(v, 'loadeddata');
  return v;
}

describe('PictureRelay', () => {
  it('hands over the pictures a playing video presents, drawn within two levels of the element itself', async () => {
    video = await hiddenPlayer();
    const v = video;
    let ready = 0;
    relay = new PictureRelay(() => ready++);
    const r = relay;
    const onPresented = (_now: number, meta: { mediaTime: number }) => {
      r.offer(v, meta.mediaTime);
      v.requestVideoFrameCallback(onPresented);
    };
    v.requestVideoFrameCallback(onPresented);
    v.loop = true;
    await v.play();
    // Several pictures in a row, each offered as it is presented.
    await expect.poll(() => ready).toBeGreaterThan(3);
    v.pause();

    // The paused picture, converted: the same pixels as the element drawn directly.
    // Both are taken in one task: on a busy machine the element may swap in
    // the picture of the paused time a while after the pause.
    await sleep(200);
    const before = ready;
    const direct = pixels(v);
    r.offer(v, v.currentTime);
    await expect.poll(() => ready).toBe(before + 1);
    const relayed = r.source(v);
    expect(relayed.source).toBeInstanceOf(ImageBitmap);
    expect([relayed.width, relayed.height]).toEqual([320, 180]);
    // The engine's two conversions round a few values the other way: on some
    // recorded clips, after the scaled draw, by two levels. The picture of the
    // next frame is tens of levels away over whole bands.
    const relayedPixels = pixels(relayed.source);
    let worst = 0;
    let off = 0;
    for (let i = 0; i < direct.length; i++) {
      const d = Math.abs(relayedPixels[i] - direct[i]);
      worst = Math.max(worst, d);
      if (d > 0) off++;
    }
    expect(worst).toBeLessThanOrEqual(2);
    expect(off / direct.length).toBeLessThan(0.02);
  });

  it('draws the element once the pictures are dropped, and never an answer that arrives after the drop', async () => {
    video = await hiddenPlayer();
    const v = video;
    let ready = 0;
    relay = new PictureRelay(() => ready++);
    v.currentTime = 0.5;
    await once(v, 'seeked');
    relay.offer(v, v.currentTime);
    await expect.poll(() => ready).toBe(1);
    expect(relay.source(v).source).toBeInstanceOf(ImageBitmap);

    relay.drop();
    expect(relay.source(v).source).toBe(v);

    // Asked, then dropped before the worker answers (a seek right after a picture).
    relay.offer(v, v.currentTime);
    relay.drop();
    await sleep(500);
    expect(ready).toBe(1);
    expect(relay.source(v).source).toBe(v);

    // Another player's picture is never drawn for this one.
    relay.offer(v, v.currentTime);
    await expect.poll(() => ready).toBe(2);
    const other = document.createElement('video');
    expect(relay.source(other).source).toBe(other);
  });

  it('converts nothing while held, and an offered picture once released', async () => {
    video = await hiddenPlayer();
    const v = video;
    let converted = () => {};
    const picture = new Promise<void>((resolve) => (converted = resolve));
    relay = new PictureRelay(() => converted());
    const r = relay;
    r.hold();
    r.warm();
    r.offer(v, v.currentTime);
    // Nothing may arrive: a held relay sent nothing to convert.
    await sleep(300);
    expect(r.source(v).source).toBe(v);
    r.release();
    r.offer(v, v.currentTime);
    await picture;
    expect(r.source(v).source).toBeInstanceOf(ImageBitmap);
  });
});

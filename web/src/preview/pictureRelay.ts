// While playing, the video's pictures are turned into pixels off the page's
// main thread. Without a GPU the engine converts each new decoded picture of a
// drawn video (1080p YUV to RGB) on the thread that draws it, which costs
// more than an animation frame: the preview then draws only as often as the
// video brings pictures, while the cursor, the springs and the click effects
// could move at display rate. A worker converts each picture the video
// presents into a bitmap; the frame loop draws the latest one, which costs
// little, and keeps the animation frames for the moving layers. Paused, seeking
// or without the needed engine parts, the video element is drawn directly.
import type { VideoFrameSource } from './drawCard';

/**
 * The worker: each picture made into a bitmap of its own size. A bitmap made
 * from the picture costs about a third of drawing it into a worker's canvas.
 */
const WORKER_SOURCE = `
onmessage = async (event) => {
  const { frame, id } = event.data;
  try {
    const bitmap = await createImageBitmap(frame);
    frame.close();
    postMessage({ id, bitmap }, [bitmap]);
  } catch (error) {
    try { frame.close(); } catch {}
    postMessage({ id, error: String(error) });
  }
};
`;

/**
 * A bitmap this far from the video's time is not drawn: the element is drawn
 * instead. Every move of the video's time (a seek, a skipped cut) drops the
 * bitmaps anyway, and a picture is converted as soon as a worker is free, so
 * the lag stays within two conversions; this only bounds the odd case. The
 * bound is wide on purpose: drawing the element while playing costs the whole
 * conversion on the main thread, which stalls every moving layer for longer
 * than a late picture shows.
 */
const STALE_S = 2;

/** Pictures converted at once: one worker alone falls behind a 30 fps video on a busy processor. */
const WORKERS = 2;

interface Picture {
  id: number;
  video: HTMLVideoElement;
  bitmap: ImageBitmap;
  mediaTime: number;
}

interface Pending {
  id: number;
  video: HTMLVideoElement;
  mediaTime: number;
}

export function canRelayPictures(): boolean {
  return typeof Worker !== 'undefined' && typeof VideoFrame !== 'undefined' && typeof createImageBitmap === 'function' && typeof URL.createObjectURL === 'function';
}

export class PictureRelay {
  private workers: Worker[] = [];
  private broken = !canRelayPictures();
  /** The picture each worker converts; a new picture waits for a free worker or is skipped. */
  private pending = new Map<Worker, Pending>();
  private nextId = 1;
  /** Pictures handed over before this id are of a dropped stretch (a pause, a seek). */
  private validFrom = 0;
  private latest: Picture | null = null;
  /** While held, no worker starts and no picture is converted. */
  private held = false;

  /** `onPicture` is called when a converted picture is ready to draw. */
  constructor(private readonly onPicture: () => void) {}

  /**
   * `video` shows the picture of `mediaTime` (seconds): one presented while
   * playing, or the still picture after a seek or a pause, which playback
   * then starts from without converting it on the main thread.
   */
  offer(video: HTMLVideoElement, mediaTime: number): void {
    if (this.broken || this.held) return;
    const worker = this.freeWorker();
    if (!worker) return;
    let frame: VideoFrame;
    try {
      frame = new VideoFrame(video);
    } catch {
      return; // no picture yet, or one the page may not read: the element is drawn
    }
    const id = this.nextId++;
    this.pending.set(worker, { id, video, mediaTime });
    try {
      worker.postMessage({ frame, id }, [frame]);
    } catch (error) {
      frame.close();
      this.fail(error);
    }
  }

  /**
   * What to draw for `video`: the latest converted picture while it is near
   * the element's current time, otherwise the element itself.
   */
  source(video: HTMLVideoElement): VideoFrameSource {
    const direct = { source: video, width: video.videoWidth, height: video.videoHeight };
    const p = this.latest;
    if (!p || p.video !== video || p.bitmap.width !== video.videoWidth || p.bitmap.height !== video.videoHeight) return direct;
    const behind = video.currentTime - p.mediaTime;
    if (behind > STALE_S || behind < -STALE_S) return direct;
    return { source: p.bitmap, width: p.bitmap.width, height: p.bitmap.height };
  }

  /** Playback paused, sought or changed scene: pictures converted so far are not drawn. */
  drop(): void {
    this.validFrom = this.nextId;
    this.latest?.bitmap.close();
    this.latest = null;
  }

  /**
   * Holds the conversions back: on two busy cores, starting the workers and
   * converting a still picture take the processor the first picture of newly
   * opened scenes needs to reach the screen. Until `release`, the element
   * itself is drawn, as without the relay.
   */
  hold(): void {
    this.held = true;
  }

  release(): void {
    this.held = false;
  }

  dispose(): void {
    this.drop();
    this.stopWorkers();
    this.broken = true;
  }

  /**
   * Starts the workers ahead of playback (starting one costs a few hundred
   * milliseconds on a busy processor, which the first play should not wait for).
   */
  warm(): void {
    if (this.broken || this.held || this.workers.length >= WORKERS) return;
    try {
      const url = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));
      try {
        while (this.workers.length < WORKERS) {
          const worker = new Worker(url);
          worker.onmessage = (event: MessageEvent<{ id: number; bitmap?: ImageBitmap; error?: string }>) => this.receive(worker, event.data);
          worker.onerror = (event) => this.fail(event.message);
          this.workers.push(worker);
        }
      } finally {
        URL.revokeObjectURL(url);
      }
    } catch (error) {
      this.fail(error);
    }
  }

  private freeWorker(): Worker | null {
    this.warm();
    return this.workers.find((w) => !this.pending.has(w)) ?? null;
  }

  private receive(worker: Worker, data: { id: number; bitmap?: ImageBitmap; error?: string }): void {
    const pending = this.pending.get(worker);
    if (pending?.id === data.id) this.pending.delete(worker);
    if (!data.bitmap) {
      if (data.error) this.fail(data.error);
      return;
    }
    // Late answers of a dropped stretch, and pictures older than the one shown, are not drawn.
    const stale = !pending || pending.id !== data.id || data.id < this.validFrom || (this.latest !== null && this.latest.id > data.id);
    if (stale || this.broken) {
      data.bitmap.close();
      return;
    }
    this.latest?.bitmap.close();
    this.latest = { id: data.id, video: pending.video, bitmap: data.bitmap, mediaTime: pending.mediaTime };
    this.onPicture();
  }

  private stopWorkers(): void {
    for (const worker of this.workers) worker.terminate();
    this.workers = [];
    this.pending.clear();
  }

  private fail(reason: unknown): void {
    if (this.broken) return;
    console.warn('[StudioCanvas] Pictures are drawn from the video directly:', reason);
    this.broken = true;
    this.stopWorkers();
    this.drop();
  }
}

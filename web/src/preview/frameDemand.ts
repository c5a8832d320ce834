// Frames on demand. The preview draws when something asks for a frame (a new
// video frame, a look setting, a seek, a drag) and keeps drawing only while the
// last frame says that something still moves (the playing clock, a spring on
// its way); otherwise no animation frame is requested at all, so a still
// editor costs nothing.

export interface FrameScheduler {
  request(callback: (nowMs: number) => void): number;
  cancel(handle: number): void;
}

export const animationFrames: FrameScheduler = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

/**
 * `frame(nowMs, resumed)` draws one frame and answers whether another should
 * follow; `resumed` is true for the first frame after the loop was still.
 */
export type FrameBody = (nowMs: number, resumed: boolean) => boolean;

export class DemandLoop {
  private pending: number | null = null;
  private stopped = false;
  /** The last frame asked for a next one. */
  private moving = false;

  constructor(
    private readonly frame: FrameBody,
    private readonly scheduler: FrameScheduler = animationFrames,
  ) {}

  /** Asks for one frame (at most one is ever pending). */
  invalidate(): void {
    if (this.stopped || this.pending !== null) return;
    this.pending = this.scheduler.request(this.run);
  }

  /** A frame is pending or the loop is moving. */
  get active(): boolean {
    return this.pending !== null || this.moving;
  }

  stop(): void {
    this.stopped = true;
    if (this.pending !== null) this.scheduler.cancel(this.pending);
    this.pending = null;
    this.moving = false;
  }

  private readonly run = (nowMs: number): void => {
    this.pending = null;
    if (this.stopped) return;
    const resumed = !this.moving;
    let more = false;
    try {
      more = this.frame(nowMs, resumed);
    } finally {
      this.moving = more;
    }
    if (more) this.invalidate();
  };
}

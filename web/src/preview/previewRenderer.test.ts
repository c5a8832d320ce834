import { describe, expect, it } from 'vitest';
import { DEFAULT_CANVAS_CONFIG } from '../project/model/types';
import { contentRect } from './geometry';
import { PreviewRenderer } from './previewRenderer';

/** What the renderer reads of a player: its state and its size. */
const player = (readyState: number, videoWidth: number, videoHeight: number) =>
  ({ readyState, videoWidth, videoHeight, currentTime: 0 }) as unknown as HTMLVideoElement;

const stepWith = (renderer: PreviewRenderer, video: HTMLVideoElement | null) =>
  renderer.step(
    { clockMs: 0, dt: 16, current: { scene: { id: 's1', durationMs: 10_000 } as never, index: 0, startMs: 0 } },
    { video, webcam: null },
    { config: { ...DEFAULT_CANVAS_CONFIG, showWebcam: false }, keyframes: [], trackingEvents: [] },
  );

describe('the card of a recording whose player is still loading', () => {
  const padded = contentRect({ ...DEFAULT_CANVAS_CONFIG });
  const cardAspect = (config: Parameters<typeof contentRect>[0]) => {
    const r = contentRect(config);
    return r.width / r.height;
  };

  it.each([
    { when: 'nothing known yet', video: player(0, 0, 0), aspect: padded.width / padded.height, picture: false },
    { when: 'the size known, no picture yet', video: player(1, 1920, 1200), aspect: 1.6, picture: false },
    { when: 'its first picture', video: player(2, 1920, 1200), aspect: 1.6, picture: true },
  ])('takes the recording shape from its size: $when', ({ video, aspect, picture }) => {
    const renderer = new PreviewRenderer(undefined);
    const frame = stepWith(renderer, video);
    expect(cardAspect(frame.config)).toBeCloseTo(aspect, 3);
    expect(frame.video !== null).toBe(picture);
    // The pointer finds the recording only where it was drawn.
    expect(renderer.recording !== null).toBe(picture);
  });

  it('keeps the shape from the metadata to the first picture, so the still layer is not made twice', () => {
    const renderer = new PreviewRenderer(undefined);
    const early = stepWith(renderer, player(1, 2560, 1080));
    expect(renderer.recording).toBeNull();
    const first = stepWith(renderer, player(2, 2560, 1080));
    expect(first.config.recordingAspect).toBe(early.config.recordingAspect);
    expect(renderer.recording).not.toBeNull();
    // A player emptied for a new address keeps the shape last known.
    const emptied = stepWith(renderer, player(0, 0, 0));
    expect(emptied.config.recordingAspect).toBe(early.config.recordingAspect);
    expect(renderer.recording).toBeNull();
  });
});

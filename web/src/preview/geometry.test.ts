import { describe, expect, it } from 'vitest';

import {
  applyCamera,
  canvasPointToFocalRatio,
  contentRect,
  displayToCanvas,
  draggedWebcamPosition,
  frameWidth,
  recordingRect,
  webcamBox,
  withRecordingShape,
} from './geometry';

describe('frame geometry', () => {
  it.each([
    ['16:9', 1920],
    ['9:16', 607.5],
    ['1:1', 1080],
    [undefined, 1920],
  ])('frame width of %s is %d', (aspect, width) => {
    expect(frameWidth(aspect)).toBe(width);
  });

  it('centres the narrower 9:16 card on the canvas', () => {
    expect(contentRect({ padding: 40, aspectRatio: '9:16' })).toEqual({ x: 656.25 + 40, y: 40, width: 527.5, height: 1000 });
  });

  it.each([
    { name: '16:10 recording in the 16:9 card: by height', aspect: '16:9', w: 1280, h: 800, rect: { x: 160, y: 40, width: 1600, height: 1000 } },
    { name: '16:9 recording in the 9:16 card: by width', aspect: '9:16', w: 1920, h: 1080, rect: { x: 696.25, y: 540 - 148.359375, width: 527.5, height: 296.71875 } },
    { name: 'unknown size: the whole card', aspect: '16:9', w: 0, h: 0, rect: { x: 40, y: 40, width: 1840, height: 1000 } },
  ])('fits the recording into the card with its proportions: $name', ({ aspect, w, h, rect }) => {
    const got = recordingRect({ padding: 40, aspectRatio: aspect }, w, h);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(got[key]).toBeCloseTo(rect[key], 9);
  });

  it.each([
    // Padded area 1840 x 1000 (padding 40) or 1720 x 880 (padding 100).
    { name: '16:10 in 16:9: as high as the area, narrower', look: { padding: 40 }, w: 1280, h: 800, card: { x: 160, y: 40, width: 1600, height: 1000 } },
    { name: 'more padding, same shape', look: { padding: 100 }, w: 1280, h: 800, card: { x: 256, y: 100, width: 1408, height: 880 } },
    { name: 'a wide recording: as wide as the area', look: { padding: 40 }, w: 3200, h: 1000, card: { x: 40, y: 252.5, width: 1840, height: 575 } },
    { name: 'a hidden panel strip counts off the shown rows', look: { padding: 40, hideTaskbar: true, taskbarHeight: 54 }, w: 1920, h: 1080, card: { x: 40, y: 48.375, width: 1840, height: 983.25 } },
    { name: '9:16 keeps its card', look: { padding: 40, aspectRatio: '9:16' }, w: 1280, h: 800, card: { x: 696.25, y: 40, width: 527.5, height: 1000 } },
    { name: '1:1 keeps its card', look: { padding: 40, aspectRatio: '1:1' }, w: 1280, h: 800, card: { x: 460, y: 40, width: 1000, height: 1000 } },
    { name: 'unknown size keeps the padded area', look: { padding: 40 }, w: 0, h: 0, card: { x: 40, y: 40, width: 1840, height: 1000 } },
  ])('the card in the 16:9 layout takes the recording\'s shape: $name', ({ look, w, h, card }) => {
    const shaped = withRecordingShape(look, w, h);
    const got = contentRect(shaped);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(got[key]).toBeCloseTo(card[key], 9);
    // In 16:9 the recording then fills the card: no bars.
    if (w > 0 && (look.aspectRatio ?? '16:9') === '16:9') {
      const r = recordingRect(shaped, w, h);
      for (const key of ['x', 'y', 'width', 'height'] as const) expect(r[key]).toBeCloseTo(got[key], 9);
    }
  });

  it('maps a pointer on the displayed canvas to canvas pixels', () => {
    expect(displayToCanvas(480, 270, 960, 540)).toEqual({ x: 960, y: 540 });
  });
});

describe('click-to-zoom focal point', () => {
  const config = { padding: 40 };
  const cases = [
    { name: 'centre at zoom 1', point: { x: 960, y: 540 }, camera: { zoom: 1, centerX: 960, centerY: 540 }, expected: { x: 0.5, y: 0.5 } },
    // Zoomed 2x about (500, 290): the canvas centre shows the content point (730, 415).
    { name: 'centre at zoom 2', point: { x: 960, y: 540 }, camera: { zoom: 2, centerX: 500, centerY: 290 }, expected: { x: 690 / 1840, y: 375 / 1000 } },
    { name: 'beyond the content', point: { x: 0, y: 2000 }, camera: { zoom: 1, centerX: 960, centerY: 540 }, expected: { x: 0, y: 1 } },
  ];
  it.each(cases)('$name', ({ point, camera, expected }) => {
    const focal = canvasPointToFocalRatio(point, camera, config);
    expect(focal.x).toBeCloseTo(expected.x, 9);
    expect(focal.y).toBeCloseTo(expected.y, 9);
  });

  it('gives ratios of the letterboxed recording, not of the card', () => {
    const recording = { x: 160, y: 40, width: 1600, height: 1000 };
    const focal = canvasPointToFocalRatio({ x: 560, y: 290 }, { zoom: 1, centerX: 960, centerY: 540 }, config, recording);
    expect(focal).toEqual({ x: 0.25, y: 0.25 });
  });

  it('round-trips through the camera and the taskbar mapping onto the clicked pixel', () => {
    const look = { padding: 40, hideTaskbar: true, taskbarHeight: 48 };
    const camera = { zoom: 1.85, centerX: 700, centerY: 400 };
    const clicked = { x: 1100, y: 650 };
    const focal = canvasPointToFocalRatio(clicked, camera, look);
    // Where a keyframe with this focal point places it: content + mapped ratio, through the camera.
    const c = contentRect(look);
    const shown = applyCamera({ x: c.x + focal.x * c.width, y: c.y + (focal.y / (1 - 48 / 1080)) * c.height }, camera);
    expect(shown.x).toBeCloseTo(clicked.x, 9);
    expect(shown.y).toBeCloseTo(clicked.y, 9);
  });
});

describe('webcam box and drag', () => {
  const look = { padding: 40, webcamSize: 110 };

  it('puts x 0 against the content left edge and 1 against its right edge', () => {
    expect(webcamBox(look, { x: 0, y: 0 })).toMatchObject({ x: 40, y: 40 });
    expect(webcamBox(look, { x: 1, y: 1 })).toMatchObject({ x: 1880 - 110, y: 1040 - 110 });
  });

  it.each([
    { pointer: { x: 5000, y: -300 }, expected: { x: 1, y: 0 } },
    { pointer: { x: 40 + 865 + 10, y: 40 + 445 + 10 }, expected: { x: 0.5, y: 0.5 } },
  ])('drags to $expected', ({ pointer, expected }) => {
    expect(draggedWebcamPosition(pointer, { x: 10, y: 10 }, look)).toEqual(expected);
  });

  it('uses the square frame of 1:1 for the box', () => {
    expect(webcamBox({ ...look, aspectRatio: '1:1' }, { x: 0, y: 0 }).x).toBe(420 + 40);
  });
});

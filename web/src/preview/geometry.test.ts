import { describe, expect, it } from 'vitest';

import {
  applyCamera,
  canvasPointToFocalRatio,
  contentRect,
  displayToCanvas,
  draggedWebcamPosition,
  frameWidth,
  webcamBox,
} from './geometry';
import { webcamPositionForExport } from './webcamExport';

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

describe('webcam position for the export', () => {
  it.each([
    { name: 'default look keeps the position', look: { padding: 40, webcamSize: 110 }, pos: { x: 0.88, y: 0.85 }, out: { x: 0.88, y: 0.85 } },
    { name: 'corners stay corners', look: { padding: 0, webcamSize: 200 }, pos: { x: 1, y: 0 }, out: { x: 1, y: 0 } },
    { name: 'absent position takes the default', look: { padding: 40 }, pos: undefined, out: { x: 0.88, y: 0.85 } },
    // The export draws a tile of at least 48 px: the centre stays where the preview shows it.
    { name: 'a tile below 48 px keeps its centre', look: { padding: 0, webcamSize: 20 }, pos: { x: 0, y: 0 }, out: { x: -14 / 1872, y: 0 } },
    // 9:16 content is 527.5 wide at 696.25; the tile centre's relative place is kept in the 16:9 export.
    { name: '9:16 keeps the relative place of the tile centre', look: { padding: 40, webcamSize: 110, aspectRatio: '9:16' }, pos: { x: 1, y: 1 }, out: { x: (40 + ((527.5 - 55) / 527.5) * 1840 - 55 - 40) / 1730, y: 1 } },
  ])('$name', ({ look, pos, out }) => {
    const got = webcamPositionForExport(pos, look);
    expect(got.x).toBeCloseTo(Math.max(0, out.x), 6);
    expect(got.y).toBeCloseTo(out.y, 6);
  });
});

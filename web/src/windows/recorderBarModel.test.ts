import { describe, expect, it } from 'vitest';
import { barPosition, fallbackArea, formatRecorderTime, monitorArea } from './recorderBarModel';

describe('formatRecorderTime', () => {
  it.each([
    [0, '00:00'],
    [7, '00:07'],
    [59, '00:59'],
    [65, '01:05'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [3723, '1:02:03'],
    [3725, '1:02:05'],
    [36000, '10:00:00'],
    [65.9, '01:05'],
  ])('%s s -> %s', (secs, text) => {
    expect(formatRecorderTime(secs)).toBe(text);
  });
});

describe('bar placement', () => {
  const monitor = (w: number, h: number, scale: number, x = 0, y = 0) => ({
    name: 'm',
    size: { width: w, height: h },
    position: { x, y },
    scaleFactor: scale,
  });

  it.each([
    ['1920 x 1080 at scale 1', monitor(1920, 1080, 1), { x: 800, y: 976 }],
    ['2880 x 1620 at scale 1.5 gives the same logical place', monitor(2880, 1620, 1.5), { x: 800, y: 976 }],
    ['2560 x 1440 at scale 1.25', monitor(2560, 1440, 1.25), { x: 864, y: 1048 }],
    ['a second monitor to the right', monitor(2560, 1440, 1.25, 1920, 0), { x: 2400, y: 1048 }],
    ['a monitor above the primary is raised to y = 10', monitor(1920, 1080, 1, 0, -1080), { x: 800, y: 10 }],
    ['odd widths round halves up', monitor(1921, 1080, 1), { x: 801, y: 976 }],
  ])('%s', (_name, m, place) => {
    expect(barPosition(monitorArea(m))).toEqual(place);
  });

  it('takes the page pixel ratio when the monitor reports no scale', () => {
    expect(monitorArea({ ...monitor(3840, 2160, 0) }, 2)).toEqual({ x: 0, y: 0, width: 1920, height: 1080 });
  });

  it.each([
    [1366, 768, { x: 0, y: 0, width: 1366, height: 768 }],
    [0, 0, { x: 0, y: 0, width: 1920, height: 1080 }],
    [undefined, undefined, { x: 0, y: 0, width: 1920, height: 1080 }],
  ])('without a monitor: available %s x %s', (w, h, area) => {
    expect(fallbackArea(w, h)).toEqual(area);
  });
});

import { describe, expect, it } from 'vitest';
import { draggedTrimIn, draggedTrimOut } from './trim';

describe('trim handles', () => {
  const start = { inTimeMs: 1000, outTimeMs: 8000 };
  it.each([
    ['in moves right', 'in', 2000, { inTimeMs: 3000, outTimeMs: 8000 }],
    ['in stops 1000 ms before the out point', 'in', 9000, { inTimeMs: 7000, outTimeMs: 8000 }],
    ['in stops at 0', 'in', -5000, { inTimeMs: 0, outTimeMs: 8000 }],
    ['out moves left', 'out', -1000, { inTimeMs: 1000, outTimeMs: 7000 }],
    ['out stops 1000 ms after the in point', 'out', -9000, { inTimeMs: 1000, outTimeMs: 2000 }],
    ['out past the end stops at the end', 'out', 9000, { inTimeMs: 1000, outTimeMs: 10000 }],
  ])('%s', (_name, handle, dMs, range) => {
    const got = handle === 'in' ? draggedTrimIn(start, dMs as number) : draggedTrimOut(start, dMs as number, 10000);
    expect(got).toEqual(range);
  });
});

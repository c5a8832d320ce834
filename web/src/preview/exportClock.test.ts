// The export clock's time: an output time shows the source time past the in
// point and the cuts, whose ends the export snaps to its frame grid.
import { describe, expect, it } from 'vitest';

import { exportCuts, sourceTimeAt } from './exportClock';

const CUTS = [
  { startMs: 2200, endMs: 2600 },
  { startMs: 6100, endMs: 6450 },
  { startMs: 9000, endMs: 9900 },
];

describe('the export clock', () => {
  it('clips the cuts to the range, snaps them to the frame grid, sorts and merges them', () => {
    // 6450 ms is 193.5 frames at 30 fps, so 194; the cut past the out point is left out.
    expect(exportCuts(CUTS, 300, 8000, 30)).toEqual([{ startMs: 2200, endMs: 2600 }, { startMs: 6100, endMs: 6467 }]);
    expect(exportCuts([{ startMs: 500, endMs: 900 }, { startMs: 100, endMs: 600 }, { startMs: 50, endMs: 40 }], 0, 0, 60)).toEqual([
      { startMs: 100, endMs: 900 },
    ]);
  });

  it.each([
    { outputMs: 0, sourceMs: 300 },
    { outputMs: 1899, sourceMs: 2199 },
    { outputMs: 1900, sourceMs: 2600 },
    { outputMs: 5200, sourceMs: 5900 },
    { outputMs: 5500, sourceMs: 6567 },
  ])('shows source $sourceMs ms at output $outputMs ms', ({ outputMs, sourceMs }) => {
    expect(sourceTimeAt(outputMs, 300, exportCuts(CUTS, 300, 8000, 30))).toBe(sourceMs);
  });
});

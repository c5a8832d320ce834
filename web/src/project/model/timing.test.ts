import { describe, expect, it } from 'vitest';

import { trimAfterLengthReport } from './timing';

describe('trimAfterLengthReport', () => {
  it.each([
    ['an out point the user set stays while playing', { inTimeMs: 0, outTimeMs: 8000 }, 10000, 10000, { inTimeMs: 0, outTimeMs: 8000 }],
    ['an out point beyond the true end is clamped', { inTimeMs: 0, outTimeMs: 60000 }, 10000, 60000, { inTimeMs: 0, outTimeMs: 10000 }],
    ['an out point at the guessed end follows the true end', { inTimeMs: 0, outTimeMs: 9000 }, 10000, 9000, { inTimeMs: 0, outTimeMs: 10000 }],
    ['an unset out point becomes the end', { inTimeMs: 3000, outTimeMs: 3000 }, 10000, 10000, { inTimeMs: 3000, outTimeMs: 10000 }],
    ['a report without a length changes nothing', { inTimeMs: 0, outTimeMs: 8000 }, 0, 10000, { inTimeMs: 0, outTimeMs: 8000 }],
  ])('%s', (_name, trim, reportedMs, knownMs, expected) => {
    expect(trimAfterLengthReport(trim, reportedMs, knownMs)).toEqual(expected);
  });
});

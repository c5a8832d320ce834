import { describe, expect, it } from 'vitest';

import { addressAnswers } from './fileExists';

describe('addressAnswers', () => {
  it('is true for an address that answers and false for one that fails without an answer', async () => {
    const url = URL.createObjectURL(new Blob([new Uint8Array(4 * 1024 * 1024)]));
    expect(await addressAnswers(url)).toBe(true);
    URL.revokeObjectURL(url);
    // A revoked address fails the way a refused or missing asset does: no headers, status 0.
    expect(await addressAnswers(url)).toBe(false);
  });
});

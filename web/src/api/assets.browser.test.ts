import { describe, expect, it } from 'vitest';
import { readAssetBytes } from './assets';

describe('readAssetBytes', () => {
  it('reads the bytes behind an address', async () => {
    const bytes = new Uint8Array([0, 1, 2, 250, 255, 128]);
    const url = URL.createObjectURL(new Blob([bytes]));
    const read = await readAssetBytes(url);
    expect(new Uint8Array(read)).toEqual(bytes);
    URL.revokeObjectURL(url);
  });

  it('rejects when nothing answers', async () => {
    const url = URL.createObjectURL(new Blob(['x']));
    URL.revokeObjectURL(url);
    await expect(readAssetBytes(url)).rejects.toThrow(/Could not read/);
  });
});

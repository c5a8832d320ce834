import { describe, expect, it } from 'vitest';
import { assetSize, readAssetBytes, readAssetRange } from './assets';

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

describe('readAssetRange and assetSize', () => {
  it('read exactly the bytes asked for, and the whole size', async () => {
    const bytes = Uint8Array.from({ length: 1000 }, (_, i) => i % 251);
    const url = URL.createObjectURL(new Blob([bytes]));
    expect(await assetSize(url)).toBe(1000);
    for (const [start, end] of [[0, 1], [10, 500], [999, 1000], [0, 1000]]) {
      expect(new Uint8Array(await readAssetRange(url, start, end))).toEqual(bytes.slice(start, end));
    }
    expect((await readAssetRange(url, 5, 5)).byteLength).toBe(0);
    // A range past the end is no silent short read.
    await expect(readAssetRange(url, 900, 1100)).rejects.toThrow(/Could not read/);
    URL.revokeObjectURL(url);
  });
});

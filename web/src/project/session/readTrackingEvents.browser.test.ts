// The page's workers read a tracking file of several pieces to the same
// events as the file read whole.
import { describe, expect, it, vi } from 'vitest';

import { readTrackingEvents, sectionedFile } from './readTrackingEvents';
import { PIECE_BYTES } from './trackingChunks';
import { trackingEventsFromBytes } from './trackingText';

function trackingText(bytes: number): string {
  const events: unknown[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const event =
      i % 500 === 7
        ? { timestamp_ms: i * 17, event_type: { type: 'click', action: 'press', button: 'left', x: 5, y: 6, x_ratio: 0.25, y_ratio: 0.5 } }
        : { timestamp_ms: i * 17, event_type: { type: 'mouse_move', x: i % 1920, y: i % 1080, x_ratio: Number(((i % 1920) / 1920).toFixed(8)), y_ratio: Number(((i % 1080) / 1080).toFixed(8)), cursor_type: 'arrow' } };
    events.push(event);
    size += 200;
  }
  return JSON.stringify(events, null, 2);
}

const plain = (events: unknown) => JSON.parse(JSON.stringify(events)) as unknown;

describe('readTrackingEvents', () => {
  it('reads a file of several pieces in workers as the whole file reads', async () => {
    const bytes = new TextEncoder().encode(trackingText(PIECE_BYTES * 2.5));
    const url = URL.createObjectURL(new Blob([bytes]));
    const warn = vi.spyOn(console, 'warn');
    const read = await readTrackingEvents(url);
    // Read by the workers, not by the page's own fall-back.
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
    const whole = trackingEventsFromBytes(bytes);
    expect(read).toHaveLength(whole!.length);
    expect(plain(read)).toEqual(plain(whole!.map((e) => (e.event_type.type === 'mouse_move' ? { timestamp_ms: e.timestamp_ms, event_type: { type: 'mouse_move', x_ratio: e.event_type.x_ratio, y_ratio: e.event_type.y_ratio } } : e))));
    URL.revokeObjectURL(url);
  });

  it('answers as the native reader for a damaged file and leaves it what only it can judge', async () => {
    const damaged = URL.createObjectURL(new Blob(['[{"timestamp_ms":1},']));
    const nativeOnly = URL.createObjectURL(new Blob(['[{"timestamp_ms":12345678901234567890}]']));
    await expect(readTrackingEvents(damaged)).resolves.toEqual([]);
    await expect(readTrackingEvents(nativeOnly)).resolves.toBeNull();
  });
});

describe('sectionedFile', () => {
  it('gives any range of the file, within one section or across several', async () => {
    const bytes = Uint8Array.from({ length: 1000 }, (_, i) => (i * 7) % 256);
    const url = URL.createObjectURL(new Blob([bytes]));
    const read = sectionedFile(url, bytes.length, 64);
    for (const [start, end] of [[0, 1000], [0, 64], [10, 20], [60, 70], [63, 129], [100, 900], [960, 1000], [999, 1000]]) {
      expect(new Uint8Array(await (await read(start, end)).arrayBuffer()), `${start}-${end}`).toEqual(bytes.slice(start, end));
    }
    URL.revokeObjectURL(url);
  });
});

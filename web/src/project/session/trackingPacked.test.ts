// The program's packed events read back into the page's columns, and nothing
// else taken for them.
import { describe, expect, it } from 'vitest';

import { MoveKind, packEvents, type PackedEvents, unpackEvents } from '../model/packedEvents';
import { packedEventsFromBytes, packedEventsUrl, packedSlices } from './trackingPacked';

/** The bytes as the program writes them (tracking_packed.h). */
function programBytes(packed: PackedEvents, othersText = JSON.stringify(packed.others)): ArrayBuffer {
  const n = packed.kinds.length;
  const others = new TextEncoder().encode(othersText);
  const bytes = new Uint8Array(16 + 25 * n + others.length);
  bytes.set(new TextEncoder().encode('TVPKEVT1'));
  const view = new DataView(bytes.buffer);
  view.setUint32(8, n, true);
  view.setUint32(12, others.length, true);
  [packed.times, packed.xs, packed.ys].forEach((column, k) => bytes.set(new Uint8Array(column.buffer, column.byteOffset, n * 8), 16 + k * n * 8));
  bytes.set(packed.kinds, 16 + 24 * n);
  bytes.set(others, 16 + 25 * n);
  return bytes.buffer;
}

const EVENTS = [
  { timestamp_ms: 0, event_type: { type: 'mouse_move', x_ratio: 0.125, y_ratio: -0 } },
  { timestamp_ms: 16.5, event_type: { type: 'mouse_move', x_ratio: 1e-3, y_ratio: null } },
  { timestamp_ms: 33, event_type: { type: 'click', button: 'left' } },
  { timestamp_ms: 50, event_type: { type: 'mouse_move', x_ratio: 0.5, y_ratio: 0.25 } },
  { timestamp_ms: 66, event_type: { type: 'key_press', key: 'a' } },
];

const plain = (events: unknown) => JSON.parse(JSON.stringify(events)) as unknown;

describe('packedEventsFromBytes', () => {
  it('reads the columns and the others the program packed', () => {
    const packed = packEvents(EVENTS);
    const read = packedEventsFromBytes(programBytes(packed));
    expect(read).not.toBeNull();
    for (const column of ['kinds', 'times', 'xs', 'ys'] as const) expect(Array.from(read![column]), column).toEqual(Array.from(packed[column]));
    expect(Object.is(read!.ys[0], -0)).toBe(true);
    expect(read!.others).toEqual(packed.others);
    expect(plain(unpackEvents([read!]))).toEqual(plain(unpackEvents([packed])));
  });

  it.each([
    ['nothing', () => new ArrayBuffer(0)],
    ['another header', () => { const b = programBytes(packEvents(EVENTS)); new Uint8Array(b)[0] = 0x58; return b; }],
    ['a short body', () => programBytes(packEvents(EVENTS)).slice(0, -1)],
    ['a longer body', () => { const b = programBytes(packEvents(EVENTS)); const c = new Uint8Array(b.byteLength + 1); c.set(new Uint8Array(b)); return c.buffer; }],
    ['a kind past the known ones', () => { const p = packEvents(EVENTS); p.kinds[0] = 7; return programBytes(p); }],
    ['others that do not parse', () => programBytes(packEvents(EVENTS), '[{"a":1},')],
    ['others that are no list', () => programBytes(packEvents(EVENTS), '{"a":1}')],
    ['fewer others than kinds say', () => programBytes(packEvents(EVENTS), '[{"a":1}]')],
    ['others that are not UTF-8', () => { const p = packEvents(EVENTS); const b = new Uint8Array(programBytes(p)); b[b.length - 3] = 0xff; return b.buffer; }],
  ])('takes %s for no events', (_name, bytes) => {
    expect(packedEventsFromBytes(bytes())).toBeNull();
  });
});

describe('packedSlices', () => {
  it('cuts the columns into consecutive slices that unpack to the same events', () => {
    const packed = packEvents(EVENTS);
    for (const size of [1, 2, 3, 5, 8]) {
      const slices = packedSlices(packed, size);
      expect(slices.map((s) => s.kinds.length)).toEqual(Array.from({ length: Math.ceil(EVENTS.length / size) }, (_, k) => Math.min(size, EVENTS.length - k * size)));
      expect(plain(unpackEvents(slices)), `size ${size}`).toEqual(plain(unpackEvents([packed])));
    }
    expect(packedSlices(packEvents([]), 4)).toEqual([]);
    expect(packEvents(EVENTS).kinds.filter((k) => k === MoveKind.Other)).toHaveLength(2);
  });
});

describe('packedEventsUrl', () => {
  it('asks for the packed events beside any query the address has', () => {
    expect(packedEventsUrl('asset://localhost/%2Fa%2Ftracking_events.json')).toBe('asset://localhost/%2Fa%2Ftracking_events.json?events=packed');
    expect(packedEventsUrl('asset://localhost/%2Fa%2Ftracking_events.json?t=5')).toBe('asset://localhost/%2Fa%2Ftracking_events.json?t=5&events=packed');
  });
});

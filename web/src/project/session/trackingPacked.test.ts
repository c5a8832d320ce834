// The program's packed events read back into the page's columns a slice at a
// time, the program's refusal read as its reason, and nothing else taken for
// events.
import { describe, expect, it } from 'vitest';

import { MoveKind, type PackedEvents, unpackEvents } from '../model/packedEvents';
import { packEvents } from '../model/packedEvents.test-support';
import { type PackedBytes, packedEventsFromBytes, packedEventsUrl, packedSlices } from './trackingPacked';

/** The bytes as the program writes them (tracking_packed.h). */
function programBytes(packed: PackedEvents, othersTexts = packed.others.map((o) => JSON.stringify(o)), dropped = 0): ArrayBuffer {
  const n = packed.kinds.length;
  const encoder = new TextEncoder();
  const others = encoder.encode(othersTexts.join(','));
  const ends: number[] = [];
  othersTexts.reduce((at, text, k) => (ends.push(at + (k > 0 ? 1 : 0) + encoder.encode(text).length), ends[k]), 0);
  const bytes = new Uint8Array(24 + 25 * n + 4 * ends.length + others.length);
  bytes.set(encoder.encode('TVPKEVT2'));
  const view = new DataView(bytes.buffer);
  [n, ends.length, others.length, dropped].forEach((value, k) => view.setUint32(8 + 4 * k, value, true));
  [packed.times, packed.xs, packed.ys].forEach((column, k) => bytes.set(new Uint8Array(column.buffer, column.byteOffset, n * 8), 24 + k * n * 8));
  ends.forEach((end, k) => view.setUint32(24 + 24 * n + 4 * k, end, true));
  bytes.set(packed.kinds, 24 + 24 * n + 4 * ends.length);
  bytes.set(others, 24 + 25 * n + 4 * ends.length);
  return bytes.buffer;
}

const EVENTS = [
  { timestamp_ms: 0, event_type: { type: 'mouse_move', x_ratio: 0.125, y_ratio: -0 } },
  { timestamp_ms: 16.5, event_type: { type: 'mouse_move', x_ratio: 1e-3, y_ratio: null } },
  { timestamp_ms: 33, event_type: { type: 'click', button: 'left' } },
  { timestamp_ms: 50, event_type: { type: 'mouse_move', x_ratio: 0.5, y_ratio: 0.25 } },
  { timestamp_ms: 66, event_type: { type: 'key_press', key: 'a, "b" ]' } },
  { timestamp_ms: 70, event_type: { type: 'key_press', key: '\u00e9' } },
];

const plain = (events: unknown) => JSON.parse(JSON.stringify(events)) as unknown;
const columns = (buffer: ArrayBuffer) => {
  const read = packedEventsFromBytes(buffer);
  if (!read || 'refused' in read) throw new Error('no columns');
  return read;
};
const unpacked = (read: PackedBytes, size = 4, textBytes = 1 << 20) => unpackEvents([...packedSlices(read, size, textBytes)]);

describe('packedEventsFromBytes', () => {
  it('reads the columns and the others the program packed', () => {
    const packed = packEvents(EVENTS);
    const read = columns(programBytes(packed, undefined, 3));
    for (const column of ['kinds', 'times', 'xs', 'ys'] as const) expect(Array.from(read[column]), column).toEqual(Array.from(packed[column]));
    expect(Object.is(read.ys[0], -0)).toBe(true);
    expect(read.dropped).toBe(3);
    expect(plain(unpacked(read))).toEqual(plain(unpackEvents([packed])));
  });

  it('reads the program’s refusal as its reason', () => {
    expect(packedEventsFromBytes(new TextEncoder().encode('TVPKNONEthe file is empty').buffer)).toEqual({ refused: 'the file is empty' });
  });

  it.each([
    ['nothing', () => new ArrayBuffer(0)],
    ['another header', () => { const b = programBytes(packEvents(EVENTS)); new Uint8Array(b)[0] = 0x58; return b; }],
    ['a short body', () => programBytes(packEvents(EVENTS)).slice(0, -1)],
    ['a longer body', () => { const b = programBytes(packEvents(EVENTS)); const c = new Uint8Array(b.byteLength + 1); c.set(new Uint8Array(b)); return c.buffer; }],
    ['a kind past the known ones', () => { const p = packEvents(EVENTS); p.kinds[0] = 7; return programBytes(p); }],
    ['fewer others than kinds say', () => programBytes(packEvents(EVENTS), ['{"a":1}'])],
    ['ends that go back', () => { const b = programBytes(packEvents(EVENTS)); new DataView(b).setUint32(24 + 24 * EVENTS.length + 4, 1, true); return b; }],
  ])('takes %s for no columns', (_name, bytes) => {
    expect(packedEventsFromBytes(bytes())).toBeNull();
  });

  it.each([
    ['others that do not parse', ['{"a":1', '{}', '{}']],
    ['others that are no records', ['1', '2]', '[3']],
    ['others that are not UTF-8', ['"xx"', '{}', '{}']],
  ])('throws on %s while unpacking', (_name, texts) => {
    const bytes = new Uint8Array(programBytes(packEvents(EVENTS), texts));
    // The first x of the first text.
    if (_name.includes('UTF-8')) bytes[bytes.length - 9] = 0xff;
    expect(() => unpacked(columns(bytes.buffer))).toThrow();
  });
});

describe('packedSlices', () => {
  it('cuts the columns into consecutive slices, by events and by the others’ text, that unpack to the same events', () => {
    const packed = packEvents(EVENTS);
    const read = columns(programBytes(packed));
    for (const size of [1, 2, 3, 5, 8]) {
      for (const textBytes of [1, 30, 1 << 20]) {
        const slices = [...packedSlices(read, size, textBytes)];
        expect(slices.every((s) => s.kinds.length >= 1 && s.kinds.length <= size)).toBe(true);
        if (textBytes === 1) expect(slices.every((s) => s.others.length <= 1)).toBe(true);
        expect(plain(unpackEvents(slices)), `size ${size}, text ${textBytes}`).toEqual(plain(unpackEvents([packed])));
      }
    }
    expect([...packedSlices(columns(programBytes(packEvents([]))), 4, 10)]).toEqual([]);
    expect(packed.kinds.filter((k) => k === MoveKind.Other)).toHaveLength(3);
  });
});

describe('packedEventsUrl', () => {
  it('asks for the packed events beside any query the address has', () => {
    expect(packedEventsUrl('asset://localhost/%2Fa%2Ftracking_events.json')).toBe('asset://localhost/%2Fa%2Ftracking_events.json?events=packed');
    expect(packedEventsUrl('asset://localhost/%2Fa%2Ftracking_events.json?t=5')).toBe('asset://localhost/%2Fa%2Ftracking_events.json?t=5&events=packed');
  });
});

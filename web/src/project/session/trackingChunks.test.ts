// A tracking file read in pieces answers what the file read whole answers
// (the native reader's verdict), wherever the pieces are cut.
import { describe, expect, it } from 'vitest';

import { MIXED_EVENTS as EVENTS } from '../model/mixedEvents.test-support';
import { packEvents, unpackEvents } from '../model/packedEvents';
import type { TrackingEvent } from '../model/types';
import { type PieceAnswer, type PiecePlace, readInPieces, readPiece } from './trackingChunks';
import { trackingEventsFromBytes } from './trackingText';

const utf8 = (text: string) => new TextEncoder().encode(text);

const deep = (depth: number) => '{"a":'.repeat(depth - 1) + '{}' + '}'.repeat(depth - 1);

/** Texts of several events each, with what the whole-file reading makes of them. */
const TEXTS: Array<[string, Uint8Array]> = [
  ['the writer’s indented list', utf8(JSON.stringify(EVENTS, null, 2))],
  ['a compact list', utf8(JSON.stringify(EVENTS))],
  ['braces and commas inside strings', utf8('[{"a":"x},{y"},{"b":"},\n {"},{"c":"}   ,{"}]')],
  ['events holding lists of objects', utf8('[{"a":[{},{}]},{"b":[{"c":{}},{}]},{"d":[[{}],{}]}]')],
  ['an object holding a list of objects', utf8('{"e":[{},{},{}],"f":[{},{}]}')],
  ['values other than objects among the events', utf8('[{}, 1, "s", null, [{}, {}], {}, true, {}]')],
  ['an empty list', utf8('[ ]')],
  ['a byte order mark', utf8('\ufeff[{"a":1},{"b":2},{"c":3}]')],
  ['text after the list', utf8('[{"a":1},{"b":2},{"c":3}] x')],
  ['a trailing comma', utf8('[{"a":1},{"b":2},{"c":3},]')],
  ['a second list after the first', utf8('[{"a":1},{"b":2}],[{"c":3}]')],
  ['a list cut short', utf8('[{"a":1},{"b":2},{"c":3')],
  ['bytes that are not UTF-8 in a later event', Uint8Array.from([...utf8('[{"a":1},{"b":"'), 0xff, ...utf8('"},{"c":3}]')])],
  ['a number beyond a double in the last event', utf8('[{"a":1},{"b":2},{"c":1e400}]')],
  ['the deepest nesting allowed in a later event', utf8(`[{"a":1},${deep(255)},{"c":3}]`)],
  ['nesting one level too deep in a later event', utf8(`[{"a":1},${deep(256)},{"c":3}]`)],
  ['a 19-digit integer in the last event', utf8('[{"a":1},{"b":2},{"c":1234567890123456789}]')],
  ['a surrogate escape in a middle event', utf8('[{"a":1},{"b":"\\ud800"},{"c":3}]')],
];

/** Events as plain data, to compare. */
const plain = (events: TrackingEvent[] | null) => (events ? (JSON.parse(JSON.stringify(events)) as unknown[]) : null);

/** What the file read whole answers, in the records the page keeps. */
function wholeAnswer(bytes: Uint8Array): unknown[] | null {
  const events = trackingEventsFromBytes(bytes);
  return plain(events && unpackEvents([packEvents(events)]));
}

function source(bytes: Uint8Array) {
  return { size: bytes.length, bytes: async (start: number, end: number) => bytes.slice(start, end).buffer };
}

async function readSynchronously(bytes: Uint8Array, pieceBytes: number) {
  const places: PiecePlace[] = [];
  const read = async (start: number, end: number, place: PiecePlace): Promise<PieceAnswer> => {
    places.push(place);
    return readPiece(bytes.slice(start, end), place);
  };
  return { events: await readInPieces(source(bytes), read, pieceBytes), places };
}

describe('readInPieces', () => {
  it.each(TEXTS)('%s: the whole file’s answer wherever the pieces are cut', async (_name, bytes) => {
    const expected = wholeAnswer(bytes);
    for (let pieceBytes = 1; pieceBytes <= bytes.length; pieceBytes++) {
      const { events } = await readSynchronously(bytes, pieceBytes);
      expect(plain(events), `pieces of ${pieceBytes} bytes`).toEqual(expected);
    }
  });

  it('reads the program’s file in pieces, each in one go', async () => {
    const bytes = utf8(JSON.stringify(EVENTS, null, 2));
    const { events, places } = await readSynchronously(bytes, 200);
    expect(places.length).toBeGreaterThan(3);
    expect(places).not.toContain('whole');
    expect(places[0]).toBe('first');
    expect(places[places.length - 1]).toBe('last');
    expect(events).toHaveLength(EVENTS.length);
  });

  it('reads a small file whole, in one piece', async () => {
    const { events, places } = await readSynchronously(utf8(JSON.stringify(EVENTS)), 1 << 20);
    expect(places).toEqual(['whole']);
    expect(events).toHaveLength(EVENTS.length);
  });
});

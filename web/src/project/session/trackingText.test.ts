// The page's reading of a tracking file gives what the native events command
// answers for the same bytes: the list as written, no events for a damaged
// text, or null where only the native reader can judge.
import { describe, expect, it } from 'vitest';

import { trackingEventsFromBytes } from './trackingText';

const utf8 = (text: string) => new TextEncoder().encode(text);
const nested = (depth: number) => '['.repeat(depth) + ']'.repeat(depth);

const MOVE = { timestamp_ms: 17, event_type: { type: 'mouse_move', x: 966, y: 918, x_ratio: 0.50295651, cursor_type: 'arrow' } };
const CLICK = { timestamp_ms: 5, event_type: { type: 'mouse_click', x: 1, y: 2, button: 'left' } };

describe('trackingEventsFromBytes', () => {
  it.each<[string, Uint8Array, unknown[] | null]>([
    // Read as written: the order is the file's, values and keys unchanged.
    ['the writer’s indented list', utf8(JSON.stringify([MOVE, CLICK], null, 2)), [MOVE, CLICK]],
    ['a compact list', utf8(JSON.stringify([CLICK])), [CLICK]],
    ['an empty list', utf8('[]'), []],
    ['non-Latin key text and escapes', utf8('[{"key":"é中\\u0041\\n\\u0000"}]'), [{ key: 'é中A\n\u0000' }]],
    ['a number too small for a double reads as 0', utf8('[{"x":1e-400}]'), [{ x: 0 }]],
    ['the deepest nesting allowed, inside an event', utf8(`[{"a":${nested(254)}}]`), JSON.parse(`[{"a":${nested(254)}}]`) as unknown[]],
    // Valid JSON that is no list: no events.
    ['an object', utf8('{"timestamp_ms":1}'), []],
    ['a number', utf8('42'), []],
    ['null', utf8('null'), []],
    // Damaged texts: no events.
    ['an empty file', new Uint8Array(0), []],
    ['only whitespace', utf8(' \n'), []],
    ['a file cut short', utf8(JSON.stringify([MOVE, CLICK], null, 2).slice(0, 150)), []],
    ['a trailing comma', utf8('[{"a":1},]'), []],
    ['text after the list', utf8('[] x'), []],
    ['a zero byte after the list', utf8('[]\u0000'), []],
    ['a byte order mark', utf8('\ufeff[]'), []],
    ['bytes that are not UTF-8', new Uint8Array([0x5b, 0x22, 0xff, 0x22, 0x5d]), []],
    ['an encoded surrogate', new Uint8Array([0x5b, 0x22, 0xed, 0xa0, 0x80, 0x22, 0x5d]), []],
    ['an unescaped control character in a string', utf8('["a\u0001"]'), []],
    ['NaN', utf8('[NaN]'), []],
    ['a number beyond a double', utf8('[{"timestamp_ms":1e400}]'), []],
    ['a negative number beyond a double, deep inside', utf8('[{"e":{"x":[-1.8e308]}}]'), []],
    ['nesting one level too deep', utf8(nested(257)), []],
    // Only the native reader can judge these.
    ['a 19-digit integer', utf8('[{"timestamp_ms":1234567890123456789}]'), null],
    ['an integer beyond 64 bits', utf8('[18446744073709551616]'), null],
    ['a surrogate escape', utf8('["\\ud800"]'), null],
  ])('%s', (_name, bytes, expected) => {
    expect(trackingEventsFromBytes(bytes)).toEqual(expected);
  });

  it('keeps -0 and the last of repeated keys, as a parse of the native answer does', () => {
    const events = trackingEventsFromBytes(utf8('[{"x":-0,"x":2,"y":-0}]'));
    expect(events).toEqual([{ x: 2, y: -0 }]);
    expect(Object.is((events?.[0] as unknown as { y: number }).y, -0)).toBe(true);
  });

  it('reads an ArrayBuffer as the asset request hands it over', () => {
    expect(trackingEventsFromBytes(utf8(JSON.stringify([MOVE])).buffer)).toEqual([MOVE]);
  });
});

// The byte reader of plain pieces gives the general reader's columns for every
// piece it answers, and answers none that it cannot read exactly so.
import { describe, expect, it } from 'vitest';

import { packEvents } from '../model/packedEvents';
import type { PiecePlace } from './trackingChunks';
import { scanPlainPiece } from './trackingScan';

const utf8 = (text: string) => new TextEncoder().encode(text);

const move = (t: number, x: number, y: number) =>
  ({ timestamp_ms: t, event_type: { type: 'mouse_move', x: Math.round(x * 1920), y: Math.round(y * 1080), x_ratio: x, y_ratio: y, cursor_type: 'arrow' } });
const TRACKER = [
  move(0, 0.5, 0.85000002),
  move(17, 0.50295651, 0.84999472),
  { timestamp_ms: 20, event_type: { type: 'click', action: 'press', button: 'left', x: 966, y: 918, x_ratio: 0.503, y_ratio: 0.85, zoom_trigger: true } },
  { timestamp_ms: 400, event_type: { type: 'key_press', key: 'S', shortcut: 'Ctrl + S', action: 'down' } },
  move(417, 0.1, 0.2),
];
const indented = JSON.stringify(TRACKER, null, 2);

/** A list's text as the piece at `place` holds it: the brackets of the places it does not hold taken off. */
function asPiece(list: string, place: PiecePlace): string {
  let text = list.trim();
  if (place !== 'first') text = text.slice(text.indexOf('{'));
  if (place !== 'last') text = text.slice(0, text.lastIndexOf('}') + 1);
  return text;
}

/** What the general reader packs for a piece. */
function general(text: string, place: PiecePlace) {
  const wrapped = place === 'first' ? `${text}]` : place === 'last' ? `[${text}` : `[${text}]`;
  return packEvents(JSON.parse(wrapped) as unknown[]);
}

const PLACES: PiecePlace[] = ['first', 'middle', 'last'];

/** Lists whose pieces are read here. */
const READ: Array<[string, string]> = [
  ['the tracker’s indented list', indented],
  ['the same list compact', JSON.stringify(TRACKER)],
  ['tabs and carriage returns between tokens', indented.replaceAll('  ', '\t').replaceAll('\n', '\r\n')],
  ['moves without ratios, or with a ratio that is no number', '[{"timestamp_ms":1,"event_type":{"type":"mouse_move","x":3,"y":4}},{"timestamp_ms":2,"event_type":{"type":"mouse_move","x_ratio":null,"y_ratio":0.5}},{"timestamp_ms":3,"event_type":{"type":"mouse_move","x_ratio":"0.1","y_ratio":0.5}}]'],
  ['numbers in every form', '[{"timestamp_ms":-0,"event_type":{"type":"mouse_move","x_ratio":-0.0,"y_ratio":1e-3}},{"timestamp_ms":2E+2,"event_type":{"type":"mouse_move","x_ratio":0.12345678901234567,"y_ratio":123456789012345678}},{"timestamp_ms":1.5,"event_type":{"type":"mouse_move","x_ratio":0.1000000000000001,"y_ratio":9007199254740993}}]'],
  ['a time that is no number, an event without a kind, an empty event', '[{"timestamp_ms":"520","event_type":{"type":"mouse_move","x_ratio":0.3,"y_ratio":0.4}},{"timestamp_ms":5,"event_type":{}},{},{"timestamp_ms":6,"event_type":{"type":7}}]'],
  ['keys given twice: the last one counts', '[{"timestamp_ms":1,"event_type":{"type":"click"},"event_type":{"type":"mouse_move","x_ratio":0.1,"y_ratio":0.2}},{"timestamp_ms":2,"event_type":{"type":"mouse_move","x_ratio":0.1,"x_ratio":0.7,"y_ratio":0.2}},{"timestamp_ms":3,"timestamp_ms":4,"event_type":{"type":"mouse_move","type":"scroll"}}]'],
  ['a nested form’s name holding a plain value: kept whole', '[{"timestamp_ms":2,"event_type":{"type":"mouse_move","Click":1,"x_ratio":0.1,"y_ratio":0.2}},{"timestamp_ms":3,"event_type":{"type":"mouse_move"}}]'],
  ['other keys beside the event, plain or an object of plain values', '[{"timestamp_ms":1,"session":"a","event_type":{"type":"mouse_move","x_ratio":0.1,"y_ratio":0.2},"meta":{"ok":true,"n":null}},{"1":2,"timestamp_ms":3,"event_type":{"type":"scroll","delta":-3}}]'],
];

/** Lists none of whose pieces holding the odd event is read here. */
const DECLINED: Array<[string, string]> = [
  ['a nested form', '[{"timestamp_ms":1,"event_type":{"type":"mouse_move","MouseMove":{"x_ratio":0.1}}},{"timestamp_ms":2,"event_type":{"type":"mouse_move","x_ratio":0.1,"y_ratio":0.2}}]'],
  ['a list inside an event', '[{"timestamp_ms":1,"event_type":{"type":"mouse_move","path":[1,2]}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['an escape in a string', '[{"timestamp_ms":1,"event_type":{"type":"key_press","key":"\\""}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['text beyond ASCII', '[{"timestamp_ms":1,"event_type":{"type":"key_press","key":"é"}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['a 19-digit number', '[{"timestamp_ms":1234567890123456789,"event_type":{"type":"mouse_move"}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['19 digits in a string', '[{"timestamp_ms":1,"event_type":{"type":"key_press","key":"1234567890123456789"}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['a number beyond the doubles', '[{"timestamp_ms":1e400,"event_type":{"type":"mouse_move"}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['a key that would set the prototype', '[{"timestamp_ms":1,"event_type":{"type":"click","__proto__":1}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['a number JSON does not allow', '[{"timestamp_ms":01,"event_type":{"type":"mouse_move"}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
  ['a control character in a string', '[{"timestamp_ms":1,"event_type":{"type":"key_press","key":"\t"}},{"timestamp_ms":2,"event_type":{"type":"scroll"}}]'],
];

describe('scanPlainPiece', () => {
  describe.each(READ)('%s', (_name, list) => {
    it.each(PLACES)('as the %s piece: the general reader’s columns', (place) => {
      const text = asPiece(list, place);
      const scanned = scanPlainPiece(utf8(text), place);
      expect(scanned).not.toBeNull();
      expect(scanned).toEqual(general(text, place));
    });
  });

  it.each(DECLINED)('%s: no answer, in any place', (_name, list) => {
    for (const place of PLACES) expect(scanPlainPiece(utf8(asPiece(list, place)), place), place).toBeNull();
  });

  it.each([
    ['a trailing comma', 'middle', '{"timestamp_ms":1},'],
    ['a piece cut inside an event', 'middle', '{"timestamp_ms":1},{"timestamp_ms"'],
    ['text after the list', 'last', '{"timestamp_ms":1}] x'],
    ['a last piece without its bracket', 'last', '{"timestamp_ms":1}'],
    ['a first piece without its bracket', 'first', '{"timestamp_ms":1}'],
    ['a value other than an object', 'middle', '{"timestamp_ms":1},2'],
    ['the whole file', 'whole', '[{"timestamp_ms":1}]'],
  ] as Array<[string, PiecePlace, string]>)('%s: no answer', (_name, place, text) => {
    expect(scanPlainPiece(utf8(text), place)).toBeNull();
  });

  it('keeps a negative zero ratio and the exact doubles of long fractions', () => {
    const text = '{"timestamp_ms":1,"event_type":{"type":"mouse_move","x_ratio":-0,"y_ratio":0.30000000000000004}}';
    const scanned = scanPlainPiece(utf8(text), 'middle');
    expect(Object.is(scanned?.xs[0], -0)).toBe(true);
    expect(scanned?.ys[0]).toBe(0.30000000000000004);
  });
});

// A piece of a tracking file read straight from its bytes into packed columns.
// Decoding, parsing and packing eight hours of events (370 MB) the general way
// costs some nine seconds of processor time, nearly all of it on pointer moves
// that end up as three numbers. The tracker writes a plain shape: an object per
// event with a time and an `event_type` object of plain values, in ASCII. That
// shape is read here byte by byte, giving exactly what JSON.parse and
// packEvents give for it; a piece holding anything else (an escape, a byte
// outside ASCII, a deeper value, a run of digits only the native reader can
// judge, a number beyond the doubles) gets no answer, and is read the general way.
import { MoveKind, type PackedEvents } from '../model/packedEvents';

/** Where a piece lies in the file; `whole` is the file itself. */
export type PiecePlace = 'whole' | 'first' | 'middle' | 'last';

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;
const MINUS = 0x2d;
const PLUS = 0x2b;
const DOT = 0x2e;
const ZERO = 0x30;
const NINE = 0x39;

/** The piece is not of the plain shape: read it the general way. */
class NotPlain extends Error {}
const NOT_PLAIN = new NotPlain();

// The event forms the readers of events accept besides the flat one (packedEvents.ts).
const NESTED_FORMS = new Set(['MouseMove', 'Click', 'KeyPress']);

/** Powers of ten that doubles hold exactly: an integer below 2^53 divided by one is correctly rounded. */
const EXACT_TENS = Array.from({ length: 23 }, (_, k) => 10 ** k);
/** Longer strings are not of the tracker's shape (and would not fit one call's arguments). */
const MAX_STRING = 4096;
const isDigit = (byte: number) => byte >= ZERO && byte <= NINE;

type Value = number | string | boolean | null;

class Scanner {
  pos = 0;
  /** Where the string last spanned begins. */
  spanStart = 0;

  constructor(readonly bytes: Uint8Array) {}

  space(): void {
    const b = this.bytes;
    let p = this.pos;
    for (let c = b[p]; c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09; c = b[++p]);
    this.pos = p;
  }

  expect(byte: number): void {
    this.space();
    if (this.bytes[this.pos] !== byte) throw NOT_PLAIN;
    this.pos++;
  }

  /** After a member: true at a comma (another follows), false at the closing brace. */
  more(): boolean {
    this.space();
    const c = this.bytes[this.pos++];
    if (c === COMMA) return true;
    if (c === CLOSE_BRACE) return false;
    throw NOT_PLAIN;
  }

  /**
   * A string of printable ASCII without escapes, left unread: the position is
   * left past its closing quote and `spanStart` at its first character.
   */
  span(): number {
    const b = this.bytes;
    this.space();
    if (b[this.pos] !== QUOTE) throw NOT_PLAIN;
    const start = ++this.pos;
    let p = start;
    let digits = 0;
    for (let c = b[p]; c !== QUOTE; c = b[++p]) {
      if (p - start > MAX_STRING || c === undefined || c < 0x20 || c > 0x7e || c === BACKSLASH) throw NOT_PLAIN;
      digits = isDigit(c) ? digits + 1 : 0;
      if (digits >= 19) throw NOT_PLAIN;
    }
    this.pos = p + 1;
    this.spanStart = start;
    return p;
  }

  /** Whether the string last spanned, ending at `end`, reads `text` (ASCII bytes). */
  spanIs(end: number, text: Uint8Array): boolean {
    if (end - this.spanStart !== text.length) return false;
    const b = this.bytes;
    for (let k = 0, p = this.spanStart; k < text.length; k++, p++) if (b[p] !== text[k]) return false;
    return true;
  }

  string(): string {
    const end = this.span();
    return String.fromCharCode.apply(null, this.bytes.subarray(this.spanStart, end) as unknown as number[]);
  }

  /** Passes over a plain value without making it. */
  skipScalar(): void {
    this.space();
    const c = this.bytes[this.pos];
    if (c === QUOTE) this.span();
    else if (c === MINUS || isDigit(c)) this.number();
    else this.scalar();
  }

  /** A key left unread (see span), past its colon; `__proto__` is not of the plain shape. */
  keySpan(): number {
    const end = this.span();
    if (this.spanIs(end, PROTO)) throw NOT_PLAIN;
    this.expect(COLON);
    return end;
  }

  /** A number by JSON's grammar, converted as JSON.parse converts it. */
  number(): number {
    const b = this.bytes;
    const start = this.pos;
    let p = start;
    if (b[p] === MINUS) p++;
    let mantissa = 0;
    const whole = p;
    if (b[p] === ZERO) p++;
    else while (isDigit(b[p])) mantissa = mantissa * 10 + (b[p++] - ZERO);
    if (p === whole || p - whole >= 19) throw NOT_PLAIN;
    let digits = p - whole;
    let fraction = 0;
    if (b[p] === DOT) {
      const from = ++p;
      while (isDigit(b[p])) mantissa = mantissa * 10 + (b[p++] - ZERO);
      fraction = p - from;
      if (fraction === 0 || fraction >= 19) throw NOT_PLAIN;
      digits += fraction;
    }
    let plain = true;
    if (b[p] === 0x65 || b[p] === 0x45) {
      plain = false;
      p++;
      if (b[p] === PLUS || b[p] === MINUS) p++;
      const from = p;
      while (isDigit(b[p])) p++;
      if (p === from || p - from >= 19) throw NOT_PLAIN;
    }
    this.pos = p;
    if (plain && digits <= 15) {
      const value = fraction > 0 ? mantissa / EXACT_TENS[fraction] : mantissa;
      return b[start] === MINUS ? -value : value;
    }
    const value = Number(String.fromCharCode.apply(null, b.subarray(start, p) as unknown as number[]));
    if (!Number.isFinite(value)) throw NOT_PLAIN;
    return value;
  }

  /** A number, a string, true, false or null. */
  scalar(): Value {
    this.space();
    const b = this.bytes;
    const c = b[this.pos];
    if (c === QUOTE) return this.string();
    if (c === MINUS || isDigit(c)) return this.number();
    for (const [word, value] of WORDS) {
      if (word.every((byte, k) => b[this.pos + k] === byte)) {
        this.pos += word.length;
        return value;
      }
    }
    throw NOT_PLAIN;
  }

  /** An object of plain values, as JSON.parse builds it. */
  flatObject(): Record<string, Value> {
    this.expect(OPEN_BRACE);
    const record: Record<string, Value> = {};
    this.space();
    if (this.bytes[this.pos] === CLOSE_BRACE) {
      this.pos++;
      return record;
    }
    do {
      const key = this.key();
      record[key] = this.scalar();
    } while (this.more());
    return record;
  }

  key(): string {
    const key = this.string();
    // Set by assignment, this name would change the record's prototype instead.
    if (key === '__proto__') throw NOT_PLAIN;
    this.expect(COLON);
    return key;
  }
}

const ascii = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const PROTO = ascii('__proto__');
const TIMESTAMP = ascii('timestamp_ms');
const EVENT_TYPE = ascii('event_type');
const TYPE = ascii('type');
const MOUSE_MOVE = ascii('mouse_move');
const X_RATIO = ascii('x_ratio');
const Y_RATIO = ascii('y_ratio');
const NESTED = [...NESTED_FORMS].map(ascii);

const WORDS: Array<[number[], Value]> = [
  [[0x74, 0x72, 0x75, 0x65], true],
  [[0x66, 0x61, 0x6c, 0x73, 0x65], false],
  [[0x6e, 0x75, 0x6c, 0x6c], null],
];

/** Columns that grow as events are added. */
class Columns {
  count = 0;
  kinds = new Uint8Array(1024);
  times = new Float64Array(1024);
  xs = new Float64Array(1024);
  ys = new Float64Array(1024);
  others: unknown[] = [];

  add(kind: number, time: number, x: number, y: number): void {
    if (this.count === this.kinds.length) this.grow();
    const i = this.count++;
    this.kinds[i] = kind;
    this.times[i] = time;
    this.xs[i] = x;
    this.ys[i] = y;
  }

  private grow(): void {
    const size = this.kinds.length * 2;
    const kinds = new Uint8Array(size);
    kinds.set(this.kinds);
    this.kinds = kinds;
    for (const name of ['times', 'xs', 'ys'] as const) {
      const column = new Float64Array(size);
      column.set(this[name]);
      this[name] = column;
    }
  }

  packed(): PackedEvents {
    const n = this.count;
    return { kinds: this.kinds.slice(0, n), times: this.times.slice(0, n), xs: this.xs.slice(0, n), ys: this.ys.slice(0, n), others: this.others };
  }
}

/**
 * A pointer move straight into the columns, without making its record; false
 * (the position anywhere) when the event is something else or not so plain.
 */
function scanMove(s: Scanner, columns: Columns): boolean {
  const b = s.bytes;
  s.expect(OPEN_BRACE);
  let time: number | null = null;
  let types = 0;
  let move = false;
  let x: number | null = null;
  let y: number | null = null;
  s.space();
  if (b[s.pos] === CLOSE_BRACE) return false;
  do {
    const end = s.keySpan();
    if (s.spanIs(end, TIMESTAMP)) {
      s.space();
      const c = b[s.pos];
      if (c !== MINUS && !isDigit(c)) return false;
      time = s.number();
    } else if (s.spanIs(end, EVENT_TYPE)) {
      if (++types > 1) return false;
      s.expect(OPEN_BRACE);
      s.space();
      if (b[s.pos] === CLOSE_BRACE) return false;
      do {
        const inner = s.keySpan();
        s.space();
        const c = b[s.pos];
        if (s.spanIs(inner, TYPE)) {
          if (c !== QUOTE) return false;
          move = s.spanIs(s.span(), MOUSE_MOVE);
        } else if (s.spanIs(inner, X_RATIO) || s.spanIs(inner, Y_RATIO)) {
          const isX = s.spanIs(inner, X_RATIO);
          let value: number | null = null;
          if (c === MINUS || isDigit(c)) value = s.number();
          else s.skipScalar();
          if (isX) x = value;
          else y = value;
        } else {
          // The nested forms' names are the only capitalised ones.
          const first = b[s.spanStart];
          if (first >= 0x41 && first <= 0x5a && NESTED.some((form) => s.spanIs(inner, form))) return false;
          s.skipScalar();
        }
      } while (s.more());
    } else {
      s.space();
      if (b[s.pos] === OPEN_BRACE) return false;
      s.skipScalar();
    }
  } while (s.more());
  if (time === null || types !== 1 || !move) return false;
  if (x !== null && y !== null) columns.add(MoveKind.WithRatios, time, x, y);
  else columns.add(MoveKind.WithoutRatios, time, 0, 0);
  return true;
}

/** One event of the plain shape into the columns, as packEvents packs it. */
function scanEvent(s: Scanner, columns: Columns): void {
  const start = s.pos;
  if (scanMove(s, columns)) return;
  s.pos = start;
  s.expect(OPEN_BRACE);
  const event: Record<string, Value | Record<string, Value>> = {};
  s.space();
  if (s.bytes[s.pos] !== CLOSE_BRACE) {
    do {
      const key = s.key();
      s.space();
      event[key] = s.bytes[s.pos] === OPEN_BRACE ? s.flatObject() : s.scalar();
    } while (s.more());
  } else {
    s.pos++;
  }
  const time = event.timestamp_ms;
  const type = event.event_type;
  const record = type !== null && typeof type === 'object' ? type : null;
  if (typeof time !== 'number' || !record || record.type !== 'mouse_move' || Object.keys(record).some((k) => NESTED_FORMS.has(k))) {
    columns.add(MoveKind.Other, 0, 0, 0);
    columns.others.push(event);
    return;
  }
  const { x_ratio: x, y_ratio: y } = record;
  if (typeof x === 'number' && typeof y === 'number') columns.add(MoveKind.WithRatios, time, x, y);
  else columns.add(MoveKind.WithoutRatios, time, 0, 0);
}

/**
 * The packed events of a piece at `place` when it is of the plain shape (the
 * same columns the general reader gives); null when it is not.
 */
export function scanPlainPiece(bytes: Uint8Array, place: PiecePlace): PackedEvents | null {
  if (place === 'whole') return null;
  const s = new Scanner(bytes);
  const columns = new Columns();
  try {
    if (place === 'first') s.expect(OPEN_BRACKET);
    for (;;) {
      scanEvent(s, columns);
      s.space();
      if (bytes[s.pos] !== COMMA) break;
      s.pos++;
    }
    if (place === 'last') s.expect(CLOSE_BRACKET);
    s.space();
    return s.pos === bytes.length ? columns.packed() : null;
  } catch (error) {
    if (error instanceof NotPlain) return null;
    throw error;
  }
}

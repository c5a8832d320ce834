// An hour of 60 Hz moves is some 45 MB of tracking JSON and eight hours some
// 370 MB: decoding and parsing that on the page's thread held the editor for
// seconds, and the parsed objects were several times the file. So the file is
// cut into pieces at boundaries between the list's events, each piece is read
// by a worker, in parallel, with the whole file's rules (trackingText.ts), and
// comes back packed (packedEvents.ts).
//
// A cut is only taken where the bytes read `}`, `,`, `{` (with whitespace
// between): a piece that starts at an event and ends at such a `}` parses as
// a list, when wrapped in brackets, only if that `}` closes an event of the
// file's list (inside a string or a deeper container the wrapped piece stays
// unclosed). So a piece that does not parse is no verdict on the file: the
// file is then read whole, as before.
import { appendUnpacked, type PackedEvents, packEvents, unpackEvents } from '../model/packedEvents';
import type { TrackingEvent } from '../model/types';
import { type PiecePlace, scanPlainPiece } from './trackingScan';
import { isEventRecord, NATIVE_ONLY, NOT_UTF8, strictText, trackingEventsFromBytes, withinLimits } from './trackingText';

export type { PiecePlace };

/** A piece's answer: its events, or what only the native reader can judge, or no verdict (the file is read whole). */
export type PieceAnswer = { kind: 'events'; events: PackedEvents } | { kind: 'native' } | { kind: 'unsure' };

const isSpace = (byte: number) => byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;

/**
 * The first place in `bytes` where one event may end and the next begin:
 * `end` just past a `}`, `next` at the `{` after the comma; null when none.
 */
export function eventBoundary(bytes: Uint8Array): { end: number; next: number } | null {
  for (let i = bytes.indexOf(0x7d); i >= 0; i = bytes.indexOf(0x7d, i + 1)) {
    let j = i + 1;
    while (j < bytes.length && isSpace(bytes[j])) j++;
    if (bytes[j] !== 0x2c) continue;
    j++;
    while (j < bytes.length && isSpace(bytes[j])) j++;
    if (bytes[j] === 0x7b) return { end: i + 1, next: j };
  }
  return null;
}

/** What a piece at `place` reads as, with the whole file's rules. */
export function readPiece(bytes: ArrayBuffer | Uint8Array, place: PiecePlace): PieceAnswer {
  if (place === 'whole') {
    const events = trackingEventsFromBytes(bytes);
    return events ? { kind: 'events', events: packEvents(events) } : { kind: 'native' };
  }
  const plain = scanPlainPiece(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), place);
  if (plain) return { kind: 'events', events: plain };
  const text = strictText(bytes);
  if (text === NOT_UTF8 || text === null) return { kind: 'unsure' };
  if (NATIVE_ONLY.test(text)) return { kind: 'native' };
  const wrapped = place === 'first' ? `${text}]` : place === 'last' ? `[${text}` : `[${text}]`;
  let value: unknown;
  try {
    value = JSON.parse(wrapped);
  } catch {
    return { kind: 'unsure' };
  }
  if (!Array.isArray(value)) return { kind: 'unsure' };
  // Every event lies inside the file's list: one level down.
  for (const event of value) if (!withinLimits(event, 1)) return { kind: 'unsure' };
  return { kind: 'events', events: packEvents(value.filter(isEventRecord)) };
}

/** A file is cut into pieces of about this size; a smaller one is read whole. */
export const PIECE_BYTES = 12 << 20;
/** How far past a planned cut a boundary is looked for. */
const SEARCH_BYTES = 1 << 16;

/** The file's bytes as one reader needs them: a slice's bytes. */
export interface PieceSource {
  size: number;
  bytes(start: number, end: number): Promise<ArrayBuffer>;
}

/** The pieces to read: [start, end) ranges whose gaps hold only a comma and whitespace. */
export async function planPieces(source: PieceSource, pieceBytes = PIECE_BYTES): Promise<Array<[number, number]>> {
  const count = Math.floor(source.size / pieceBytes);
  const found = await Promise.all(
    Array.from({ length: Math.max(0, count) }, async (_, k) => {
      const from = Math.round(((k + 1) * source.size) / (count + 1));
      const at = eventBoundary(new Uint8Array(await source.bytes(from, Math.min(source.size, from + SEARCH_BYTES))));
      return at ? { end: from + at.end, next: from + at.next } : null;
    }),
  );
  const pieces: Array<[number, number]> = [];
  let start = 0;
  for (const cut of found) {
    if (!cut || cut.end <= start) continue;
    pieces.push([start, cut.end]);
    start = cut.next;
  }
  pieces.push([start, source.size]);
  return pieces;
}

export const piecePlace = (index: number, count: number): PiecePlace =>
  count === 1 ? 'whole' : index === 0 ? 'first' : index === count - 1 ? 'last' : 'middle';

/**
 * The events the native reader answers for the file (null where only it can
 * tell), reading the planned pieces with `read` (the workers) and the whole
 * file when a piece gives no verdict.
 */
export async function readInPieces(
  source: PieceSource,
  read: (start: number, end: number, place: PiecePlace) => Promise<PieceAnswer>,
  pieceBytes = PIECE_BYTES,
): Promise<TrackingEvent[] | null> {
  const readWhole = async () => {
    const whole = await read(0, source.size, 'whole');
    return whole.kind === 'events' ? unpackEvents([whole.events]) : null;
  };
  const pieces = await planPieces(source, pieceBytes);
  if (pieces.length === 1) return readWhole();
  // Each piece is unpacked as soon as the pieces before it are, while later ones are still read.
  const events: TrackingEvent[] = [];
  const arrived: Array<PackedEvents | undefined> = [];
  let next = 0;
  let native = false;
  let unsure = false;
  await Promise.all(
    pieces.map(async ([start, end], i) => {
      const answer = await read(start, end, piecePlace(i, pieces.length));
      if (answer.kind === 'native') native = true;
      if (answer.kind === 'unsure') unsure = true;
      if (answer.kind !== 'events' || native || unsure) return;
      arrived[i] = answer.events;
      for (let piece = arrived[next]; piece; piece = arrived[next]) {
        appendUnpacked(events, piece);
        arrived[next++] = undefined;
      }
    }),
  );
  if (native) return null;
  return unsure ? readWhole() : events;
}

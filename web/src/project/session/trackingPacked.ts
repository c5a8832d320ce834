// A tracking file's events as the program's one reader of tracking files
// packs them (the asset address with `events=packed`), off the window thread:
// 25 bytes a pointer move instead of some 210 of text, every other event as
// its compact JSON text, or the reason the file holds no events. The page
// only unpacks them.
import { MoveKind, type PackedEvents } from '../model/packedEvents';

const MAGIC = 'TVPKEVT2';
const REFUSED = 'TVPKNONE';
const HEADER_BYTES = 24;

/** The columns as they arrived: the others still as their text, cut where `otherEnds` say. */
export interface PackedBytes {
  kinds: Uint8Array;
  times: Float64Array;
  xs: Float64Array;
  ys: Float64Array;
  otherEnds: Uint32Array;
  othersText: Uint8Array;
  /** Events the program dropped as damage (far larger than the tracker writes). */
  dropped: number;
}

const startsWith = (buffer: ArrayBuffer, magic: string) => {
  if (buffer.byteLength < magic.length) return false;
  const head = new Uint8Array(buffer, 0, magic.length);
  for (let i = 0; i < magic.length; i++) if (head[i] !== magic.charCodeAt(i)) return false;
  return true;
};

/**
 * The columns in `buffer` (tracking_packed.h says their layout), or the
 * program's reason for holding no events; null for anything else.
 */
export function packedEventsFromBytes(buffer: ArrayBuffer): PackedBytes | { refused: string } | null {
  if (startsWith(buffer, REFUSED)) return { refused: new TextDecoder().decode(new Uint8Array(buffer, REFUSED.length)) };
  if (buffer.byteLength < HEADER_BYTES || !startsWith(buffer, MAGIC)) return null;
  const view = new DataView(buffer);
  const count = view.getUint32(8, true);
  const otherCount = view.getUint32(12, true);
  const othersBytes = view.getUint32(16, true);
  const endsAt = HEADER_BYTES + count * 24;
  const kindsAt = endsAt + otherCount * 4;
  if (buffer.byteLength !== kindsAt + count + othersBytes) return null;
  const kinds = new Uint8Array(buffer, kindsAt, count);
  let others = 0;
  for (let i = 0; i < count; i++) {
    if (kinds[i] > MoveKind.Other) return null;
    if (kinds[i] === MoveKind.Other) others++;
  }
  const otherEnds = new Uint32Array(buffer, endsAt, otherCount);
  if (others !== otherCount) return null;
  for (let k = 0, start = 0; k < otherCount; start = otherEnds[k++] + 1) {
    if (otherEnds[k] < start || otherEnds[k] > othersBytes) return null;
  }
  return {
    kinds,
    times: new Float64Array(buffer, HEADER_BYTES, count),
    xs: new Float64Array(buffer, HEADER_BYTES + count * 8, count),
    ys: new Float64Array(buffer, HEADER_BYTES + count * 16, count),
    otherEnds,
    othersText: new Uint8Array(buffer, kindsAt + count, othersBytes),
    dropped: view.getUint32(20, true),
  };
}

/** The address of the packed events of the file behind `url`. */
export const packedEventsUrl = (url: string) => `${url}${url.includes('?') ? '&' : '?'}events=packed`;

/**
 * `packed` as consecutive pieces of at most `size` events and about
 * `textBytes` of the others' text (views of its columns, the others parsed),
 * for unpacking a piece per turn; throws when the others' text is damaged.
 */
export function* packedSlices(packed: PackedBytes, size: number, textBytes: number): Generator<PackedEvents> {
  const { kinds, otherEnds, othersText } = packed;
  const decoder = new TextDecoder('utf-8', { fatal: true });
  let other = 0;
  for (let start = 0; start < kinds.length; ) {
    const textStart = other === 0 ? 0 : otherEnds[other - 1] + 1;
    let end = start;
    let last = other;
    while (end < kinds.length && end - start < size) {
      if (kinds[end] === MoveKind.Other) {
        if (last > other && otherEnds[last] - textStart > textBytes) break;
        last++;
      }
      end++;
    }
    const text = last > other ? decoder.decode(othersText.subarray(textStart, otherEnds[last - 1])) : '';
    const others = last > other ? (JSON.parse(`[${text}]`) as unknown[]) : [];
    if (others.length !== last - other) throw new Error('the packed events’ texts do not match their kinds');
    yield {
      kinds: kinds.subarray(start, end),
      times: packed.times.subarray(start, end),
      xs: packed.xs.subarray(start, end),
      ys: packed.ys.subarray(start, end),
      others,
    };
    start = end;
    other = last;
  }
}

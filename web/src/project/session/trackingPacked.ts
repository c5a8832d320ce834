// A tracking file's events as the program packs them (the asset address with
// `events=packed`): the program reads the tracker's plain shape into the same
// columns the page's own byte reader makes, off the window thread, and hands
// over 25 bytes an event instead of some 210 of text. A file of any other
// shape is refused there and read here as before.
import { MoveKind, type PackedEvents } from '../model/packedEvents';

const MAGIC = 'TVPKEVT1';
const HEADER_BYTES = 16;

/**
 * The columns in `buffer`: "TVPKEVT1", the event count and the others' byte
 * length (little-endian uint32), the times, xs and ys (little-endian
 * doubles), the kinds (a byte each), and the others as a JSON list. Null
 * for anything else.
 */
export function packedEventsFromBytes(buffer: ArrayBuffer): PackedEvents | null {
  if (buffer.byteLength < HEADER_BYTES) return null;
  const head = new Uint8Array(buffer, 0, MAGIC.length);
  for (let i = 0; i < MAGIC.length; i++) if (head[i] !== MAGIC.charCodeAt(i)) return null;
  const view = new DataView(buffer);
  const count = view.getUint32(8, true);
  const othersBytes = view.getUint32(12, true);
  if (buffer.byteLength !== HEADER_BYTES + count * 25 + othersBytes) return null;
  const kinds = new Uint8Array(buffer, HEADER_BYTES + count * 24, count);
  let otherCount = 0;
  for (let i = 0; i < count; i++) {
    if (kinds[i] > MoveKind.Other) return null;
    if (kinds[i] === MoveKind.Other) otherCount++;
  }
  let others: unknown;
  try {
    others = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(new Uint8Array(buffer, HEADER_BYTES + count * 25)));
  } catch {
    return null;
  }
  if (!Array.isArray(others) || others.length !== otherCount) return null;
  return {
    kinds,
    times: new Float64Array(buffer, HEADER_BYTES, count),
    xs: new Float64Array(buffer, HEADER_BYTES + count * 8, count),
    ys: new Float64Array(buffer, HEADER_BYTES + count * 16, count),
    others,
  };
}

/** The address of the packed events of the file behind `url`. */
export const packedEventsUrl = (url: string) => `${url}${url.includes('?') ? '&' : '?'}events=packed`;

/** `packed` as consecutive pieces of at most `size` events (views of its columns), for unpacking a piece per turn. */
export function packedSlices(packed: PackedEvents, size: number): PackedEvents[] {
  const slices: PackedEvents[] = [];
  let other = 0;
  for (let start = 0; start < packed.kinds.length; start += size) {
    const end = Math.min(packed.kinds.length, start + size);
    const kinds = packed.kinds.subarray(start, end);
    let others = 0;
    for (let i = 0; i < kinds.length; i++) if (kinds[i] === MoveKind.Other) others++;
    slices.push({
      kinds,
      times: packed.times.subarray(start, end),
      xs: packed.xs.subarray(start, end),
      ys: packed.ys.subarray(start, end),
      others: packed.others.slice(other, other + others),
    });
    other += others;
  }
  return slices;
}

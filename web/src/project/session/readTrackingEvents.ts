// A session's tracking file as the program packs it (trackingPacked.ts);
// where it does not, read by workers, in parallel pieces (trackingChunks.ts),
// and on the page's thread only where workers cannot do it.
import { assetSize, readAssetBytes, readAssetRange, readAssetRangeBlob } from '../../api/assets';
import { appendUnpacked } from '../model/packedEvents';
import type { TrackingEvent } from '../model/types';
import { type PieceAnswer, type PiecePlace, readInPieces } from './trackingChunks';
import { packedEventsFromBytes, packedEventsUrl, packedSlices } from './trackingPacked';
import { trackingEventsFromBytes } from './trackingText';
import type { PieceReply, PieceRequest } from './trackingWorker';
import TrackingWorker from './trackingWorker?worker&inline';

/**
 * The file is loaded in sections of this size, one after another: the pieces
 * of the first are read while the rest still loads. (Loading the pieces'
 * ranges one by one costs the program's process several times more.)
 */
const SECTION_BYTES = 48 << 20;

/** The bytes [start, end) of the file, once the sections holding them are loaded. */
export function sectionedFile(url: string, size: number, sectionBytes = SECTION_BYTES): (start: number, end: number) => Promise<Blob> {
  const sections: Array<Promise<Blob>> = [];
  let previous: Promise<unknown> = Promise.resolve();
  for (let start = 0; start < size; start += sectionBytes) {
    const section = previous.then(() => readAssetRangeBlob(url, start, Math.min(size, start + sectionBytes)));
    section.catch(() => {});
    sections.push(section);
    previous = section;
  }
  return async (start, end) => {
    const first = Math.floor(start / sectionBytes);
    const held = await Promise.all(sections.slice(first, Math.floor((end - 1) / sectionBytes) + 1));
    return new Blob(
      held.map((section, k) => {
        const base = (first + k) * sectionBytes;
        // A negative start would count from the section's end.
        return section.slice(Math.max(0, start - base), end - base);
      }),
    );
  };
}

/** Pieces read at once, at most: the page waits for the events, but its other threads need the processor too. */
const MAX_WORKERS = 4;

type Pending = { worker: Worker; resolve: (answer: PieceAnswer) => void; reject: (error: Error) => void };

/** Runs pieces on up to `count` workers, each taking the next piece when it is done with one. */
function workerPool(count: number) {
  const workers: Worker[] = [];
  const idle: Worker[] = [];
  const waiting: Array<(worker: Worker) => void> = [];
  const pending = new Map<number, Pending>();
  let nextId = 0;

  const start = () => {
    const worker = new TrackingWorker();
    worker.onmessage = ({ data }: MessageEvent<PieceReply>) => {
      const asked = pending.get(data.id);
      if (!asked) return;
      pending.delete(data.id);
      if (data.answer) asked.resolve(data.answer);
      else asked.reject(new Error(data.error ?? 'no answer'));
    };
    worker.onerror = (event) => {
      for (const [id, asked] of pending) {
        if (asked.worker !== worker) continue;
        pending.delete(id);
        asked.reject(new Error(event.message || 'worker failed'));
      }
    };
    workers.push(worker);
    idle.push(worker);
  };
  const take = (): Promise<Worker> => {
    if (idle.length === 0 && workers.length < count) start();
    const worker = idle.shift();
    return worker ? Promise.resolve(worker) : new Promise((resolve) => waiting.push(resolve));
  };
  const give = (worker: Worker) => {
    const next = waiting.shift();
    if (next) next(worker);
    else idle.push(worker);
  };

  return {
    async read(piece: Blob, place: PiecePlace): Promise<PieceAnswer> {
      const worker = await take();
      const id = nextId++;
      try {
        return await new Promise<PieceAnswer>((resolve, reject) => {
          pending.set(id, { worker, resolve, reject });
          worker.postMessage({ id, piece, place } satisfies PieceRequest);
        });
      } finally {
        give(worker);
      }
    },
    close() {
      for (const worker of workers) worker.terminate();
    },
  };
}

/** Events unpacked at a time: an eight-hour file's 1.7 million in one go held the page for most of a second. */
const UNPACK_SLICE = 1 << 16;

const nextTurn = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });

/** The events as the program packed them, a slice per turn; null where it leaves the file to the page. */
async function readPackedEvents(url: string): Promise<TrackingEvent[] | null> {
  const bytes = await readAssetBytes(packedEventsUrl(url)).catch(() => null);
  const packed = bytes && packedEventsFromBytes(bytes);
  if (!packed) return null;
  const events: TrackingEvent[] = [];
  for (const slice of packedSlices(packed, UNPACK_SLICE)) {
    if (events.length > 0) await nextTurn();
    appendUnpacked(events, slice);
  }
  return events;
}

/**
 * The events the native reader answers for the file behind `url` (null where
 * only it can tell); rejects when the file cannot be loaded.
 */
export async function readTrackingEvents(url: string): Promise<TrackingEvent[] | null> {
  const packed = await readPackedEvents(url);
  if (packed) return packed;
  if (typeof Worker === 'undefined') return trackingEventsFromBytes(await readAssetBytes(url));
  const pool = workerPool(Math.max(1, Math.min(MAX_WORKERS, navigator.hardwareConcurrency || 2)));
  try {
    const size = await assetSize(url);
    const bytes = sectionedFile(url, size);
    return await readInPieces({ size, bytes: (start, end) => readAssetRange(url, start, end) }, (start, end, place) =>
      bytes(start, end).then((piece) => pool.read(piece, place)),
    );
  } catch (error) {
    console.warn('[Tavlet] Tracking events read on the page itself:', error);
    return trackingEventsFromBytes(await readAssetBytes(url));
  } finally {
    pool.close();
  }
}

// A session's tracking file as the program's one reader of tracking files
// packs it (trackingPacked.ts): the page reads no tracking text itself, it
// unpacks the columns a slice per turn.
import { readAssetBytes } from '../../api/assets';
import { appendUnpacked } from '../model/packedEvents';
import type { TrackingEvent } from '../model/types';
import { packedEventsFromBytes, packedEventsUrl, packedSlices } from './trackingPacked';

/**
 * Events unpacked at a time, and the others' text parsed at a time: an
 * eight-hour file's 1.7 million moves in one go held the page for most of a
 * second, and a file of long key presses parsed whole for seconds.
 */
const UNPACK_SLICE = 1 << 16;
const UNPACK_TEXT_BYTES = 1 << 20;

const nextTurn = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });

/**
 * The events of the tracking file behind `url`: none when the program's
 * reader refuses the file (the reason in the console); rejects when the file
 * cannot be loaded or its columns are damaged.
 */
export async function readTrackingEvents(url: string): Promise<TrackingEvent[]> {
  const packed = packedEventsFromBytes(await readAssetBytes(packedEventsUrl(url)));
  if (!packed) throw new Error('the packed events are damaged');
  if ('refused' in packed) {
    console.info('[Tavlet] The tracking file holds no events:', packed.refused);
    return [];
  }
  if (packed.dropped > 0) console.warn(`[Tavlet] ${packed.dropped} damaged tracking events (far too large) dropped`);
  const events: TrackingEvent[] = [];
  for (const slice of packedSlices(packed, UNPACK_SLICE, UNPACK_TEXT_BYTES)) {
    appendUnpacked(events, slice);
    await nextTurn();
  }
  return events;
}

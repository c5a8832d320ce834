// Tracking events in the form the page keeps them. Nearly every event is a
// pointer move (an eight-hour recording has 1.7 million), and only its time
// and ratios are ever read: the program's reader of tracking files packs a
// move into columns of numbers, and the page holds each as a small record
// whose ratios stay in those columns. Every other event is kept as it stands.
import type { TrackingEvent } from './types';

/** What each packed event is. */
export const MoveKind = {
  /** A flat pointer move with both ratios. */
  WithRatios: 0,
  /** A flat pointer move without usable ratios. */
  WithoutRatios: 1,
  /** Any other event, kept whole in `others`. */
  Other: 2,
} as const;

/** Events as columns (the arrays' buffers can be handed between threads). */
export interface PackedEvents {
  kinds: Uint8Array;
  times: Float64Array;
  xs: Float64Array;
  ys: Float64Array;
  /** The events of kind Other, in their order. */
  others: unknown[];
}

/**
 * A packed pointer move: its time, and its ratios read from the columns when
 * asked (no number of its own to allocate).
 */
export class PackedMove implements TrackingEvent {
  constructor(
    readonly timestamp_ms: number,
    private readonly columns: PackedEvents,
    private readonly index: number,
  ) {}

  get event_type(): TrackingEvent['event_type'] {
    const { kinds, xs, ys } = this.columns;
    const i = this.index;
    return kinds[i] === MoveKind.WithRatios ? { type: 'mouse_move', x_ratio: xs[i], y_ratio: ys[i] } : { type: 'mouse_move' };
  }

  /** The same move at another time. */
  at(timestampMs: number): PackedMove {
    return new PackedMove(timestampMs, this.columns, this.index);
  }

  toJSON(): TrackingEvent {
    return { timestamp_ms: this.timestamp_ms, event_type: this.event_type };
  }
}

/** The event at another time; an event's other fields are kept. */
export function eventAtTime(event: TrackingEvent, timestampMs: number): TrackingEvent {
  return event instanceof PackedMove ? event.at(timestampMs) : { ...event, timestamp_ms: timestampMs };
}

/** Adds the events of a packed piece to `events`, in order. */
export function appendUnpacked(events: TrackingEvent[], piece: PackedEvents): void {
  const { kinds, times, others } = piece;
  let other = 0;
  for (let i = 0; i < kinds.length; i++) {
    events.push(kinds[i] === MoveKind.Other ? (others[other++] as TrackingEvent) : new PackedMove(times[i], piece, i));
  }
}

/** The events of packed pieces, in order. */
export function unpackEvents(pieces: readonly PackedEvents[]): TrackingEvent[] {
  const events: TrackingEvent[] = [];
  for (const piece of pieces) appendUnpacked(events, piece);
  return events;
}

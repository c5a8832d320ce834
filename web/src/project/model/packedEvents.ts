// Tracking events in the form the page keeps them. Nearly every event is a
// pointer move (an eight-hour recording has 1.7 million), and only its time
// and ratios are ever read: a move is packed into columns of numbers where it
// is read from the file (in a worker), and the page holds each as a small
// record whose ratios stay in those columns. Every other event is kept as it
// stands.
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

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

// The forms the readers of events accept besides the flat one.
const NESTED_FORMS = ['MouseMove', 'Click', 'KeyPress'];

/**
 * Packs events: a flat pointer move keeps only what is read of it (its time
 * and ratios); every other event, and a move in any other form, stays whole.
 */
export function packEvents(events: readonly unknown[]): PackedEvents {
  const n = events.length;
  const packed: PackedEvents = {
    kinds: new Uint8Array(n),
    times: new Float64Array(n),
    xs: new Float64Array(n),
    ys: new Float64Array(n),
    others: [],
  };
  for (let i = 0; i < n; i++) {
    const event = events[i];
    const type = isRecord(event) ? event.event_type : undefined;
    if (
      !isRecord(event) ||
      typeof event.timestamp_ms !== 'number' ||
      !isRecord(type) ||
      type.type !== 'mouse_move' ||
      NESTED_FORMS.some((form) => form in type)
    ) {
      packed.kinds[i] = MoveKind.Other;
      packed.others.push(event);
      continue;
    }
    packed.times[i] = event.timestamp_ms;
    const { x_ratio: x, y_ratio: y } = type;
    if (typeof x === 'number' && typeof y === 'number') {
      packed.kinds[i] = MoveKind.WithRatios;
      packed.xs[i] = x;
      packed.ys[i] = y;
    } else {
      packed.kinds[i] = MoveKind.WithoutRatios;
    }
  }
  return packed;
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

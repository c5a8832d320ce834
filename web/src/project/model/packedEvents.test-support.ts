// Events packed the way the program's reader of tracking files packs them,
// for tests that need packed columns without the program.
import { MoveKind, type PackedEvents } from './packedEvents';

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


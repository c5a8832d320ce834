// How many of a long list to draw now: a first screenful at once, the rest in
// steps on later turns of the event loop, so a library of a thousand sessions
// shows its first cards without waiting for the last one to be built. A new
// `listing` (each opening's list) starts again from the first screenful.
import { useEffect, useState } from 'react';

export const FIRST_STEP = 48;
export const LATER_STEP = 200;

export function useProgressiveCount(total: number, listing: unknown): number {
  const [state, setState] = useState({ listing, shown: FIRST_STEP });
  const current = state.listing === listing ? state : { listing, shown: FIRST_STEP };
  if (current !== state) setState(current);
  useEffect(() => {
    if (current.shown >= total) return undefined;
    const timer = setTimeout(() => setState((s) => (s.listing === listing ? { listing, shown: s.shown + LATER_STEP } : s)), 0);
    return () => clearTimeout(timer);
  }, [current.shown, total, listing]);
  return Math.min(current.shown, total);
}

// Opening is asynchronous: of several opens asked for in quick succession
// (a project from the library, then another; a recording's session, then a
// project) only the last one asked for is applied, whichever finishes first.
import type { StoreCore } from '../state/core';

const latest = new WeakMap<StoreCore, number>();

/** Takes the newest ticket; the returned check tells whether it is still the newest. */
export function beginOpen(core: StoreCore): () => boolean {
  const ticket = (latest.get(core) ?? 0) + 1;
  latest.set(core, ticket);
  return () => latest.get(core) === ticket;
}

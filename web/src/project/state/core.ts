// What the editor's operations share: read the state, apply a transition,
// reach the outside world.
import type { EditorDeps } from './deps';
import type { Transition } from './transitions';
import type { EditorState } from './types';

export interface StoreCore {
  getState(): EditorState;
  apply(transition: Transition): void;
  deps: EditorDeps;
}

/** The message of an error, or the value itself as text. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

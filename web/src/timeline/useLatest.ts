import { useRef } from 'react';

/** A ref holding the newest value, for page listeners registered once. */
export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

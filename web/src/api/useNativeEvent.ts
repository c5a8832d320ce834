// React binding of listenNative: listens while the component is mounted and
// always calls the newest handler.
import { useEffect, useRef } from 'react';
import { listenNative, type NativeEventName, type NativeEventPayloads } from './events';

export function useNativeEvent<K extends NativeEventName>(
  event: K,
  handler: (payload: NativeEventPayloads[K]) => void,
  enabled = true,
): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!enabled) return undefined;
    return listenNative(event, (payload) => latest.current(payload));
  }, [event, enabled]);
}

// The one place that touches the native bridge `window.__TAVLET_IPC__`,
// which the host injects into every page before the page's own script.

/** A native event as the bridge delivers it to a listener. */
export interface NativeEvent<T = unknown> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

export interface TavletIpc {
  /** Resolves with the command's JSON answer; rejects with the plain error text. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Registers a listener for a native event; resolves with its unregister function. */
  listen(event: string, handler: (event: NativeEvent) => void): Promise<UnlistenFn>;
  /** Sends an event to every window, this page's window included. */
  emit(event: string, payload?: unknown): Promise<void>;
  /** Label of the window hosting this page: "main", "overlay" or "recording_border". */
  readonly label: string;
}

declare global {
  interface Window {
    __TAVLET_IPC__?: TavletIpc;
  }
}

function bridge(): TavletIpc {
  const ipc = window.__TAVLET_IPC__;
  if (!ipc) throw new Error('The native bridge is not available in this page');
  return ipc;
}

/** A copy of `args` without the keys whose value is undefined. */
export function withoutUndefined(args: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) out[key] = value;
  }
  return out;
}

/**
 * Calls a native command. Undefined arguments are left out of the argument
 * object; a failure rejects with the native error text, unchanged.
 */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(cmd, withoutUndefined(args)) as Promise<T>;
}

export function listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<UnlistenFn> {
  return bridge().listen(event, handler as (event: NativeEvent) => void);
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return bridge().emit(event, payload);
}

export function currentWindowLabel(): string {
  return bridge().label;
}

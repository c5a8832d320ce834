// A stand-in for the native bridge: records every call, answers from a table,
// and delivers events to registered listeners.
import type { NativeEvent, TavletIpc, UnlistenFn } from './ipc';

export interface FakeIpc extends TavletIpc {
  calls: { cmd: string; args: Record<string, unknown> | undefined }[];
  answers: Map<string, () => Promise<unknown>>;
  listeners: Map<string, Set<(event: NativeEvent) => void>>;
  /** Resolves pending listen() calls; while false they stay pending. */
  releaseListens(): void;
  deliver(event: string, payload: unknown): void;
}

export function installFakeIpc(options: { holdListens?: boolean } = {}): FakeIpc {
  const pendingListens: (() => void)[] = [];
  let holding = options.holdListens ?? false;
  const fake: FakeIpc = {
    label: 'main',
    calls: [],
    answers: new Map(),
    listeners: new Map(),
    invoke(cmd, args) {
      fake.calls.push({ cmd, args });
      const answer = fake.answers.get(cmd);
      return answer ? answer() : Promise.resolve(null);
    },
    listen(event, handler) {
      return new Promise<UnlistenFn>((resolve) => {
        const register = () => {
          const set = fake.listeners.get(event) ?? new Set();
          set.add(handler);
          fake.listeners.set(event, set);
          resolve(() => set.delete(handler));
        };
        if (holding) pendingListens.push(register);
        else register();
      });
    },
    emit(event, payload) {
      fake.deliver(event, payload ?? null);
      return Promise.resolve();
    },
    releaseListens() {
      holding = false;
      for (const register of pendingListens.splice(0)) register();
    },
    deliver(event, payload) {
      for (const handler of fake.listeners.get(event) ?? []) handler({ event, payload });
    },
  };
  const g = globalThis as { window?: { __TAVLET_IPC__?: TavletIpc } };
  if (g.window) {
    // A DOM test environment: keep its window, only swap the bridge.
    Object.defineProperty(g.window, '__TAVLET_IPC__', { value: fake, configurable: true, writable: true });
  } else {
    g.window = Object.assign(new EventTarget(), { __TAVLET_IPC__: fake });
  }
  return fake;
}

export function listenerCount(fake: FakeIpc, event: string): number {
  return fake.listeners.get(event)?.size ?? 0;
}

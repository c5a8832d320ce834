// The file facility's existence check. Its scope admits no path, so the host
// refuses with "forbidden path: <path>"; every failure counts as "does not
// exist", which is what the callers want either way.
import { invoke } from './ipc';

export function fileExists(path: string): Promise<boolean> {
  return invoke<unknown>('plugin:fs|exists', { path }).then(
    (answer) => answer === true,
    () => false,
  );
}

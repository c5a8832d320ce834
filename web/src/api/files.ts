// The file facility's existence check. The host answers for absolute paths
// inside the asset scope and refuses every other path with "forbidden path:
// <path>"; every failure counts as "does not exist", which is what the callers
// want either way.
import { invoke } from './ipc';

export function fileExists(path: string): Promise<boolean> {
  return invoke<unknown>('plugin:fs|exists', { path }).then(
    (answer) => answer === true,
    () => false,
  );
}

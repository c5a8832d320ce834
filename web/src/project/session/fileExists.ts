// Whether a session file exists: the host answers within the same scope the
// asset protocol serves from, so the answer matches whether the file can be
// played, and nothing is requested (no failed loads in the page's console).
import { fileExists } from '../../api/files';

export function assetFileExists(path: string): Promise<boolean> {
  return path ? fileExists(path) : Promise.resolve(false);
}

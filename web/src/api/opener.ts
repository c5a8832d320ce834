// The opener facility ("plugin:opener|..."): reveal a file in the file
// manager, open a web or mail address (only mailto:, tel:, http:// and
// https:// are allowed), open a path (refused by the permission tables).
import { invoke } from './ipc';

export function revealItemInDir(path: string): Promise<null> {
  return invoke<null>('plugin:opener|reveal_item_in_dir', { path });
}

export function openUrl(url: string): Promise<null> {
  return invoke<null>('plugin:opener|open_url', { url });
}

export function openPath(path: string): Promise<null> {
  return invoke<null>('plugin:opener|open_path', { path });
}

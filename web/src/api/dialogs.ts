// Native dialogs of the page host ("plugin:dialog|..."). A cancelled dialog
// answers null; a picked file or folder joins the asset scope for the run.
import { invoke } from './ipc';

export interface DialogFilter {
  name: string;
  /** Extensions without the dot, e.g. "mp4". */
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  directory?: boolean;
  multiple?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** The picked path (a list with `multiple`), or null when cancelled. */
export function openDialog(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openDialog(options?: OpenDialogOptions): Promise<string | null>;
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>('plugin:dialog|open', { options });
}

/** One folder, or null when cancelled. */
export function pickFolder(title?: string): Promise<string | null> {
  return openDialog({ title, directory: true, multiple: false });
}

/** One existing file, or null when cancelled. */
export function pickFile(options: { title?: string; filters?: DialogFilter[] } = {}): Promise<string | null> {
  return openDialog({ ...options, directory: false, multiple: false });
}

/** The chosen save path, or null when cancelled. */
export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', { options });
}

export type MessageKind = 'info' | 'warning' | 'error';

/** A native message box with one button; resolves when it closes. */
export function messageDialog(message: string, options: { title?: string; kind?: MessageKind } = {}): Promise<void> {
  return invoke<unknown>('plugin:dialog|message', { message, options }).then(() => undefined);
}

/** The page's own confirmation prompt: true when the user accepts. */
export function confirmDialog(message: string): Promise<boolean> {
  return Promise.resolve(window.confirm(message));
}

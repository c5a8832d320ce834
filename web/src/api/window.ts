// Window requests of the page host's window facility ("plugin:window|..."),
// with the shapes the host answers. Each request is checked against the
// window permission tables; a refusal rejects with
// "Command plugin:window|<name> not allowed by ACL" like any failed request.
import { currentWindowLabel, invoke } from './ipc';

/** A monitor as the host describes it: size and position in physical pixels. */
export interface Monitor {
  name: string | null;
  size: { width: number; height: number };
  position: { x: number; y: number };
  scaleFactor: number;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

function windowRequest<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:window|${name}`, args);
}

/** One window of the program, addressed by its label. */
export class AppWindow {
  constructor(readonly label: string) {}

  private ask<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
    return windowRequest<T>(name, { label: this.label, ...args });
  }

  // Reading requests.
  currentMonitor = () => this.ask<Monitor | null>('current_monitor');
  scaleFactor = () => this.ask<number>('scale_factor');
  innerSize = () => this.ask<PhysicalSize>('inner_size');
  outerSize = () => this.ask<PhysicalSize>('outer_size');
  innerPosition = () => this.ask<PhysicalPosition>('inner_position');
  outerPosition = () => this.ask<PhysicalPosition>('outer_position');
  isVisible = () => this.ask<boolean>('is_visible');
  isFocused = () => this.ask<boolean>('is_focused');
  isMinimized = () => this.ask<boolean>('is_minimized');
  isMaximized = () => this.ask<boolean>('is_maximized');
  title = () => this.ask<string>('title');

  // Changing requests (sizes and positions in logical pixels).
  show = () => this.ask<null>('show');
  hide = () => this.ask<null>('hide');
  setFocus = () => this.ask<null>('set_focus');
  minimize = () => this.ask<null>('minimize');
  unminimize = () => this.ask<null>('unminimize');
  toggleMaximize = () => this.ask<null>('toggle_maximize');
  close = () => this.ask<null>('close');
  setTitle = (title: string) => this.ask<null>('set_title', { value: title });
  setSize = (width: number, height: number) =>
    this.ask<null>('set_size', { value: { Logical: { width, height } } });
  setPosition = (x: number, y: number) => this.ask<null>('set_position', { value: { Logical: { x, y } } });
  setAlwaysOnTop = (onTop: boolean) => this.ask<null>('set_always_on_top', { value: onTop });
  /** true: clicks fall through the window to whatever lies below. */
  setIgnoreCursorEvents = (ignore: boolean) => this.ask<null>('set_ignore_cursor_events', { value: ignore });
  /** Starts a native move of the window; call it from a primary-button press. */
  startDragging = () => this.ask<null>('start_dragging');
}

/** The window hosting this page. */
export function getCurrentWindow(): AppWindow {
  return new AppWindow(currentWindowLabel());
}

/** Another window by label (its requests still run under this page's permissions). */
export function getWindow(label: string): AppWindow {
  return new AppWindow(label);
}

/** The labels of every window of the program. */
export function getAllWindowLabels(): Promise<string[]> {
  return windowRequest<string[]>('get_all_windows');
}

export function primaryMonitor(): Promise<Monitor | null> {
  return windowRequest<Monitor | null>('primary_monitor');
}

export function availableMonitors(): Promise<Monitor[]> {
  return windowRequest<Monitor[]>('available_monitors');
}

/** Options for a new web-view window; sizes in logical pixels. */
export interface NewWindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  transparent?: boolean;
  decorations?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  visible?: boolean;
}

/** Asks the host for a new window with its own page. */
export function createWindow(label: string, options: NewWindowOptions = {}): Promise<null> {
  return invoke<null>('plugin:webview|create_webview_window', { options: { label, ...options } });
}

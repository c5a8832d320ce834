// Pure helpers of the inspector panels.
import type { EditorMode, PanelName } from '../../project/state/types';

/** The last part of a folder path, split at '/' and '\'; empty parts at the end are skipped. */
export function lastPathPart(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== '');
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

export const CURSOR_STYLE_NAMES: Readonly<Record<string, string>> = {
  mac: 'Black Arrow',
  windows: 'Windows (Classic White)',
  amber: 'Amber Gold',
  laser: 'Laser Red',
  emerald: 'Emerald Green',
  glow: 'Neon Glow Orb',
  minimal: 'Minimalist Ring',
  none: 'Hidden (Off)',
};

const CURSOR_READOUTS: Readonly<Record<string, string>> = {
  mac: 'Black Arrow',
  amber: 'Amber Gold',
  laser: 'Laser Red',
  emerald: 'Emerald Green',
  none: 'Hidden',
};

/** The "Design & Style" readout of a cursor style id. */
export function cursorReadout(style: string): string {
  return CURSOR_READOUTS[style] ?? (style ? style[0].toUpperCase() + style.slice(1) : '');
}

export type InspectorPanelId = PanelName | 'live';

/** The panels shown, top to bottom. */
export function visiblePanels(mode: EditorMode, isRecording: boolean, webcamEnabled: boolean): InspectorPanelId[] {
  const edit = mode === 'edit';
  const panels: InspectorPanelId[] = ['settings'];
  if (isRecording) panels.push('live');
  if (mode === 'record') panels.push('shortcuts');
  if (edit) panels.push('canvas', 'cursor');
  if (edit || webcamEnabled) panels.push('webcam');
  if (edit) panels.push('audio');
  return panels;
}

/** Colours match without regard to letter case. */
export function sameColor(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

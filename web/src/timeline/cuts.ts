// Cut lists and the pending cut selection. Every time is recording ms.
import type { Cut } from '../project/model/types';
import type { TimeMap } from './timeMapping';

/** Length of a new selection, from the current position. */
export const NEW_SELECTION_MS = 2000;
/** A selection's handles keep it at least this long. */
export const MIN_SELECTION_MS = 100;
/** Longer selections show their "Selected Area" label. */
export const SELECTION_LABEL_MIN_MS = 1000;

export interface CutSelection {
  startMs: number;
  endMs: number;
}

/** A short random base-36 id. */
export function newCutId(): string {
  return Math.random().toString(36).slice(2, 10) || '0';
}

/**
 * Normalises a cut list: drops empty and inverted cuts, sorts by start and
 * folds overlapping or touching cuts into their earliest member, which keeps
 * its id and type unless a member is "mouse_silence". Lists of zero or one
 * element come back unchanged. Neither the list nor its cuts are modified.
 */
export function mergeCuts(cuts: readonly (Cut | null | undefined)[] | null | undefined): Cut[] {
  if (!cuts) return [];
  if (cuts.length <= 1) return cuts as Cut[];
  const sorted = cuts
    .filter((cut): cut is Cut => !!cut && cut.endMs > cut.startMs)
    .sort((a, b) => a.startMs - b.startMs);
  const merged: Cut[] = [];
  for (const cut of sorted) {
    const last = merged[merged.length - 1];
    if (last && cut.startMs <= last.endMs) {
      last.endMs = Math.max(last.endMs, cut.endMs);
      if (last.cutType === 'mouse_silence' || cut.cutType === 'mouse_silence') last.cutType = 'mouse_silence';
    } else {
      merged.push({ ...cut });
    }
  }
  return merged;
}

/** Split Cut: two seconds from the current position, ending at the end at the latest. */
export function openCutSelection(positionMs: number, totalRecordingMs: number): CutSelection {
  return { startMs: positionMs, endMs: Math.min(totalRecordingMs, positionMs + NEW_SELECTION_MS) };
}

/**
 * New start while the left handle is dragged: `pressEditedMs` is the edited
 * time of the start at the press, `dMs` the pointer movement in edited ms.
 */
export function dragSelectionStart(selection: CutSelection, pressEditedMs: number, dMs: number, map: TimeMap): number {
  return Math.min(map.toSource(Math.max(0, pressEditedMs + dMs)), selection.endMs - MIN_SELECTION_MS);
}

export function dragSelectionEnd(selection: CutSelection, pressEditedMs: number, dMs: number, map: TimeMap): number {
  return Math.max(map.toSource(Math.min(map.editedDurationMs, pressEditedMs + dMs)), selection.startMs + MIN_SELECTION_MS);
}

/** The ordered bounds of a selection, whichever way it was dragged. */
export function selectionBounds(selection: CutSelection): CutSelection {
  return {
    startMs: Math.min(selection.startMs, selection.endMs),
    endMs: Math.max(selection.startMs, selection.endMs),
  };
}

/** The cut list with the selection cut out, or null when the selection is empty. */
export function confirmCut(cuts: readonly Cut[], selection: CutSelection, id: string = newCutId()): Cut[] | null {
  const { startMs, endMs } = selectionBounds(selection);
  if (!(endMs > startMs)) return null;
  return mergeCuts([...cuts, { id, startMs, endMs, cutType: 'manual' }]);
}

/** The list without every cut of that id. */
export function restoreCut(cuts: readonly Cut[], id: string): Cut[] {
  return cuts.filter((cut) => cut.id !== id);
}

export type CutMarkerKind = 'mouse' | 'audio' | 'manual';

/** How a marker labels its cut: the user's own cuts are not silence, whatever smart trim proposes. */
export function cutMarkerKind(cut: Cut): CutMarkerKind {
  if (cut.cutType === 'mouse_silence') return 'mouse';
  return cut.cutType === 'manual' ? 'manual' : 'audio';
}

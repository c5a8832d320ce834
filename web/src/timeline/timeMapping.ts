// The timeline's two time scales. Recording time is the scenes played one
// after the other; edited time is recording time with every cut removed. The
// axis, the ruler and the playhead are laid out in edited time, while every
// value exchanged with the editor stays in recording time.
import type { Cut, Scene } from '../project/model/types';

/** Width of one edited second at zoom 1. */
export const PX_PER_SECOND = 50;
/** A press this close to either end of the content lands exactly on the end. */
export const END_SNAP_PX = 4;

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** The recording axis is never shorter than one second. */
export function totalRecordingMsOf(durationSecs: number): number {
  const ms = Number.isFinite(durationSecs) ? durationSecs * 1000 : 0;
  return Math.max(1000, ms);
}

/** Every cut counts whole, as listed; the list is normally kept merged. */
export function editedDurationMsOf(totalRecordingMs: number, cuts: readonly Cut[]): number {
  let removed = 0;
  for (const cut of cuts) removed += cut.endMs - cut.startMs;
  return Math.max(10, totalRecordingMs - removed);
}

/** A copy sorted by start; equal starts keep their order. */
function byStart(cuts: readonly Cut[]): Cut[] {
  return [...cuts].sort((a, b) => a.startMs - b.startMs);
}

/** The walks of the two mappings over cuts already sorted by start. */
function toEditedSorted(t: number, sorted: readonly Cut[]): number {
  let e = t;
  for (const cut of sorted) {
    if (t >= cut.endMs) e -= cut.endMs - cut.startMs;
    else if (t >= cut.startMs) e -= t - cut.startMs;
    else break;
  }
  return e;
}

function toSourceSorted(e: number, sorted: readonly Cut[], totalRecordingMs: number): number {
  let t = e;
  for (const cut of sorted) {
    if (t >= cut.startMs) t += cut.endMs - cut.startMs;
    else break;
  }
  return Math.min(totalRecordingMs, t);
}

/** Recording ms to edited ms; a time inside a cut collapses onto the cut's start. */
export function sourceToEditedTime(t: number, cuts: readonly Cut[]): number {
  return toEditedSorted(t, byStart(cuts));
}

/** Edited ms to recording ms; an edited time on a collapsed cut maps to the cut's end. */
export function editedToSourceTime(e: number, cuts: readonly Cut[], totalRecordingMs: number): number {
  return toSourceSorted(e, byStart(cuts), totalRecordingMs);
}

/** The mapping for one cut list and length, built once per change of either. */
export interface TimeMap {
  totalRecordingMs: number;
  editedDurationMs: number;
  toEdited(t: number): number;
  toSource(e: number): number;
  /** Where recording time `t` is drawn, as a fraction of the content width. */
  placeOf(t: number): number;
}

/** How many of the ascending `values` are at most `x` (a binary search; called per drawn pixel). */
function countAtMost(values: Float64Array, x: number): number {
  let lo = 0;
  let hi = values.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (values[mid] <= x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The cut list is sorted once here, not on every call. Cuts that do not
 * overlap (the editor keeps them merged) are looked up by binary search over
 * their summed lengths, so mapping every visible pixel of an hour with
 * hundreds of cuts stays cheap; overlapping cuts take the plain walk.
 */
export function createTimeMap(cuts: readonly Cut[], durationSecs: number): TimeMap {
  const sorted = byStart(cuts);
  const totalRecordingMs = totalRecordingMsOf(durationSecs);
  const editedDurationMs = editedDurationMsOf(totalRecordingMs, cuts);
  const n = sorted.length;
  let disjoint = true;
  for (let i = 1; i < n && disjoint; i++) disjoint = sorted[i].startMs >= sorted[i - 1].endMs;
  for (let i = 0; i < n && disjoint; i++) disjoint = sorted[i].endMs >= sorted[i].startMs;

  let toEdited = (t: number) => toEditedSorted(t, sorted);
  let toSource = (e: number) => toSourceSorted(e, sorted, totalRecordingMs);
  if (disjoint && n > 0) {
    // removedBefore[i]: the length of the cuts before cut i.
    const removedBefore = new Float64Array(n + 1);
    for (let i = 0; i < n; i++) removedBefore[i + 1] = removedBefore[i] + (sorted[i].endMs - sorted[i].startMs);
    const starts = Float64Array.from(sorted, (cut) => cut.startMs);
    // startsInEdited[i]: where cut i's start lies on the edited axis.
    const startsInEdited = starts.map((start, i) => start - removedBefore[i]);
    toEdited = (t) => {
      const k = countAtMost(starts, t);
      if (k === 0) return t;
      const last = sorted[k - 1];
      return t - removedBefore[k - 1] - Math.min(last.endMs - last.startMs, t - last.startMs);
    };
    // Cut i is passed when the edited time reaches its start on the edited axis.
    toSource = (e) => Math.min(totalRecordingMs, e + removedBefore[countAtMost(startsInEdited, e)]);
  }
  return {
    totalRecordingMs,
    editedDurationMs,
    toEdited,
    toSource,
    placeOf: (t) => toEdited(t) / editedDurationMs,
  };
}

/** Width the content asks for: 50 px per edited second times the zoom. */
export function contentWidthPxOf(editedDurationMs: number, zoomLevel: number): number {
  return (editedDurationMs / 1000) * PX_PER_SECOND * zoomLevel;
}

/** Pixels per edited ms of the drawn content, which is never narrower than the view. */
export function pxPerMsOf(viewportWidth: number, editedDurationMs: number, zoomLevel: number): number {
  const drawn = Math.max(viewportWidth, contentWidthPxOf(editedDurationMs, zoomLevel));
  return drawn / Math.max(1, editedDurationMs);
}

/**
 * The recording time under a point `x` px into content `width` px wide. The
 * only snapping is to the two ends, within END_SNAP_PX.
 */
export function timeAtContentX(x: number, width: number, map: TimeMap): number {
  const w = width > 0 ? width : 1;
  const edited = map.editedDurationMs;
  let e = Math.round(clamp(x / w, 0, 1) * edited);
  const snapMs = (END_SNAP_PX / w) * edited;
  if (e < snapMs) e = 0;
  else if (edited - e < snapMs) e = edited;
  return map.toSource(e);
}

export interface SceneSpan {
  scene: Scene;
  index: number;
  startMs: number;
  endMs: number;
}

/** Each scene's stretch of recording time, in play order. */
export function sceneSpans(scenes: readonly Scene[]): SceneSpan[] {
  let startMs = 0;
  return scenes.map((scene, index) => {
    const length = Number(scene.durationMs) || 0;
    const span = { scene, index, startMs, endMs: startMs + length };
    startMs += length;
    return span;
  });
}

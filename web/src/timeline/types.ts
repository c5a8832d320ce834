// What the timeline is given and what it reports to the editor.
import type { AspectRatio, Cut, Keyframe, Scene, TrimRange } from '../project/model/types';
import type { ChangeOptions, GestureHooks } from './gesture';
import type { TimeMap } from './timeMapping';

export type { ChangeOptions };

/** The three layouts of the editing area: preview height in percent. */
export const SPLIT_PRESETS = [
  { ratio: 75, label: 'Canvas', title: 'Large Canvas Layout (75% Preview)' },
  { ratio: 58, label: 'Default', title: 'Balanced Default Layout' },
  { ratio: 38, label: 'Tracks', title: 'Expanded Tracks Layout (62% Timeline)' },
] as const;

export const ASPECT_RATIOS: readonly AspectRatio[] = ['16:9', '9:16', '1:1'];

/**
 * Every time given or reported is recording time in ms (scenes one after the
 * other, cuts not removed).
 *
 * Undo: `onCutsChange`, `onKeyframesChange` and `onTrimChange` are one-off
 * changes (one undo stop each) unless their second argument says
 * `{ transient: true }`. A drag (moving, re-zooming or resizing a keyframe,
 * a trim handle, the zoom slider) calls `onGestureStart()` once just before
 * its first change, reports every step as transient (apply it, record
 * nothing) and calls `onGestureEnd()` at the release. The editor records one
 * undo stop at `onGestureStart`, holding the state from before the drag.
 * Without `onGestureStart`, drag steps are reported as plain changes.
 */
export interface TimelineProps extends GestureHooks {
  scenes: Scene[];
  currentTimeMs: number;
  /** Total length in seconds: the sum of the scenes' lengths. */
  durationSecs: number;
  isPlaying: boolean;
  aspectRatio: string;
  keyframes: Keyframe[];
  /** Absent counts as the whole edited length. */
  trimRange?: TrimRange | null;
  cuts: Cut[];
  /** True when not given. */
  canUndo?: boolean;
  /** Preview height in percent of the editing area; 58 when not given. */
  previewSplitRatio?: number;
  onPlayPauseToggle(): void;
  onSeek(timeMs: number): void;
  onKeyframesChange(keyframes: Keyframe[], options?: ChangeOptions): void;
  onTrimChange(range: TrimRange, options?: ChangeOptions): void;
  onCutsChange(cuts: Cut[], options?: ChangeOptions): void;
  onAspectRatioChange(ratio: AspectRatio): void;
  /** Play this stretch once. */
  onPreviewCut(startMs: number, endMs: number): void;
  onClearPreview(): void;
  /** Without it the undo button is not shown. */
  onUndo?(): void;
  /** Without it the redo button is not shown. */
  onRedo?(): void;
  /** False when not given. */
  canRedo?: boolean;
  /** Without it the layout buttons are not shown. */
  onPreviewSplitRatioChange?(ratio: number): void;
}

/** The newest props and derived values, read by page listeners and drags. */
export interface TimelineLive {
  props: TimelineProps;
  map: TimeMap;
  /** Pixels per edited ms of the drawn content. */
  pxPerMs: number;
  /** `currentTimeMs` clamped to the recording. */
  positionMs: number;
  /** Where the playhead stands now: the playing clock, else `positionMs`. What every action aims at. */
  aimMs(): number;
}

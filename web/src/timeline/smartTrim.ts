// The "Trim Silence" request and how its result joins the project's cuts.
import type { SmartTrimCut, SmartTrimOptions } from '../api/types';
import type { Cut, Scene } from '../project/model/types';
import { mergeCuts } from './cuts';
import { sceneSpans } from './timeMapping';

export const SMART_CUT_PREFIX = 'smart_cut';

export const SMART_TRIM_TEXT = {
  noSession: 'No active recording session found for Smart Trim.',
  analysing: 'Analyzing and trimming silence intervals...',
  nothingFound: 'No long silence detected to trim in this recording.',
  failed: 'Trim Silence failed: ',
} as const;

/** Short recordings get finer silence detection. */
const SHORT_RECORDING_MS = 6000;

export interface SmartTrimPlan {
  request: SmartTrimOptions;
  /** The analysed scene: a result applies only while it is still there, at the same place. */
  sceneId: string;
  /**
   * Where the analysed scene starts on the project's recording axis. The
   * native side answers in times of that session folder alone.
   */
  offsetMs: number;
}

/** The request for the last scene's session, or null when there is none to analyse. */
export function planSmartTrim(scenes: readonly Scene[], totalRecordingMs: number): SmartTrimPlan | null {
  const spans = sceneSpans(scenes);
  const last = spans[spans.length - 1];
  const dirPath = last?.scene.sessionDir ?? '';
  if (!last || !dirPath) return null;
  const short = totalRecordingMs < SHORT_RECORDING_MS;
  return {
    request: {
      dirPath,
      cutActiveMouseSilence: true,
      minSilenceDurationMs: short ? 250 : 480,
      paddingBeforeMs: short ? 80 : 140,
      paddingAfterMs: short ? 100 : 180,
    },
    offsetMs: last.startMs,
    sceneId: String(last.scene.id),
  };
}

/** Whether the scenes still hold the analysed scene where it was analysed. */
export function sameAnalysedScene(plan: SmartTrimPlan, scenes: readonly Scene[]): boolean {
  const now = planSmartTrim(scenes, 0);
  return now !== null && now.sceneId === plan.sceneId && now.request.dirPath === plan.request.dirPath && now.offsetMs === plan.offsetMs;
}

/**
 * Replaces the smart cuts of earlier runs by the returned ones, placed at the
 * analysed scene's offset and stored as "dead_silence". `current` is the cut
 * list as it stands when the result arrives, so cuts made meanwhile survive.
 */
export function mergeSmartTrimCuts(current: readonly Cut[], returned: readonly SmartTrimCut[], offsetMs: number): Cut[] {
  const kept = current.filter((cut) => !String(cut.id).startsWith(SMART_CUT_PREFIX));
  const added: Cut[] = returned.map((cut) => ({
    id: cut.id,
    startMs: cut.startMs + offsetMs,
    endMs: cut.endMs + offsetMs,
    cutType: 'dead_silence',
  }));
  return mergeCuts([...kept, ...added]);
}

export function smartTrimSummary(returnedCount: number, merged: readonly Cut[]): string {
  const removedSecs = merged.reduce((sum, cut) => sum + (cut.endMs - cut.startMs), 0) / 1000;
  return `Silence Trim Complete! ${returnedCount} silent gaps cut (~${removedSecs.toFixed(1)}s removed).`;
}

/** The text of a rejection: its message when it has one, else the value itself. */
export function errorText(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

// The export dialog's pure parts: defaults, texts and how a progress payload
// or the end of an export changes what the dialog shows.
import type { OfflineExportProgress } from '../api/types';
import type { ExportFinished } from '../api/windowEvents';

export const RESOLUTION_OPTIONS = [
  { value: '1080p', label: '1080p (Full HD)' },
  { value: '4K', label: '4K (Ultra HD)' },
] as const;

export const FPS_OPTIONS = [
  { value: 30, label: '30 FPS' },
  { value: 60, label: '60 FPS' },
] as const;

/** The editor's inputs the dialog starts from each time it is opened. */
export interface ExportDefaultsInput {
  resolution?: string;
  fps?: number;
  enhanceAudio?: boolean;
  noiseReduction?: number;
  volumeBoost?: number;
}

export interface ExportChoices {
  chosenResolution: string;
  chosenFps: number;
  studioAudio: boolean;
  chosenNoiseReduction: number;
  chosenVolumeBoost: number;
}

export function exportChoices(input: ExportDefaultsInput): ExportChoices {
  return {
    chosenResolution: input.resolution || '1080p',
    chosenFps: input.fps || 60,
    studioAudio: input.enhanceAudio ?? true,
    chosenNoiseReduction: input.noiseReduction ?? 50,
    chosenVolumeBoost: input.volumeBoost ?? 50,
  };
}

/** The file the save dialog proposes, named after the chosen size and rate. */
export function defaultFileName(resolution: string, fps: number): string {
  return `Tavlet_${resolution}_${fps}fps.mp4`;
}

/** Output pixels of a 16:9 resolution name laid out in an aspect ratio, as the export writes them. */
export function exportFrameSize(resolution: string, aspectRatio: string): { width: number; height: number } {
  const [w, h] = resolution === '4K' ? [3840, 2160] : [1920, 1080];
  if (aspectRatio === '9:16') return { width: h, height: w };
  if (aspectRatio === '1:1') return { width: h, height: h };
  return { width: w, height: h };
}

/** The aspect ratio the export uses: the two narrow layouts by name, every other value is 16:9. */
export function exportAspectRatio(aspectRatio: string | undefined): string {
  return aspectRatio === '9:16' || aspectRatio === '1:1' ? aspectRatio : '16:9';
}

/** Web-storage key of the folder the last export was written to. */
export const LAST_EXPORT_DIR_KEY = 'tv_last_export_dir';

/**
 * The save dialog's default path: the file name in the last export's folder;
 * a bare name otherwise, which the dialog places in the Videos folder.
 */
export function exportSavePath(lastExportDir: string | null, fileName: string): string {
  const folder = (lastExportDir ?? '').replace(/\\/g, '/').replace(/\/+$/, '');
  return folder.startsWith('/') ? `${folder}/${fileName}` : fileName;
}

/** The folder of a written file ("/" for a file at the root); empty for a bare name. */
export function folderOf(path: string): string {
  const slashed = path.replace(/\\/g, '/');
  const cut = slashed.lastIndexOf('/');
  if (cut < 0) return '';
  return cut === 0 ? '/' : slashed.slice(0, cut);
}

export function formatRemaining(secs: number): string {
  if (!(secs > 0)) return 'Calculating...';
  const m = Math.floor(secs / 60);
  const r = secs - 60 * m;
  return m > 0 ? `${m}m ${r}s remaining` : `${r}s remaining`;
}

export interface ProgressView {
  percent: number;
  renderSpeed: number;
  statusText: string;
  remainingSecs: number;
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/**
 * What a progress payload shows. 100 % is left to the finished event; the
 * remaining time falls back to an estimate from the elapsed time when the
 * native side gives none.
 */
export function applyProgress(
  view: ProgressView,
  payload: Partial<OfflineExportProgress> | null | undefined,
  startedAt: number,
  now: number,
): ProgressView {
  const p = payload ?? {};
  const progress = isNumber(p.progressPercent) ? p.progressPercent : 0;
  const current = p.currentFrame ?? 0;
  const total = isNumber(p.totalFrames) ? p.totalFrames : 0;
  // The native estimate, else one from the elapsed time. An estimate that
  // rounds to nothing (the last second) keeps the one before it, so the view
  // never falls back to "Calculating..." near the end.
  let estimate = 0;
  if (isNumber(p.etaSecs) && p.etaSecs > 0) {
    estimate = Math.round(p.etaSecs);
  } else if (progress > 0 && startedAt > 0) {
    const elapsed = (now - startedAt) / 1000;
    estimate = Math.round((elapsed / progress) * 100 - elapsed);
  }
  const remainingSecs = estimate > 0 ? estimate : view.remainingSecs;
  return {
    percent: Math.min(99, Math.max(0, Math.round(progress))),
    renderSpeed: isNumber(p.renderFps) ? p.renderFps : 0,
    statusText: total > 0 ? `Rendering frame ${current} of ${total}` : `Rendering frame ${current}`,
    remainingSecs,
  };
}

export type ExportOutcome =
  | { kind: 'done'; path: string }
  | { kind: 'cancelled' }
  | { kind: 'failed'; text: string };

/** The end of an export as the dialog reports it; an empty output path means the chosen one. */
export function exportOutcome(detail: Partial<ExportFinished> | null | undefined, chosenPath: string): ExportOutcome {
  const error = detail?.error;
  if (typeof error === 'string' && error !== '') {
    return error.includes('cancelled') || error.includes('Cancel') ? { kind: 'cancelled' } : { kind: 'failed', text: error };
  }
  return { kind: 'done', path: detail?.outputPath || chosenPath };
}

/** The Export toolbar button: enabled state, tooltip, look, and the notice a click shows instead of opening. */
export interface ExportButtonState {
  disabled: boolean;
  tooltip: string;
  accent: boolean;
  /** Shown instead of opening the dialog when there is nothing to export. */
  notice: string | null;
}

export const NO_VIDEO_NOTICE = 'No recorded video to export yet. Record or import a video first!';

export function exportButtonState(input: { isRecording: boolean; sceneCount: number }): ExportButtonState {
  const hasScenes = input.sceneCount > 0;
  return {
    disabled: input.isRecording,
    tooltip: input.isRecording ? 'Cannot export while recording' : 'Export studio video project',
    accent: hasScenes,
    notice: hasScenes ? null : NO_VIDEO_NOTICE,
  };
}

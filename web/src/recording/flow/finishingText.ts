// Texts of the processing veil for the native finishing's steps.

const STEP_TEXT: Record<string, string> = {
  webcam: 'Finishing the webcam video...',
  audio: 'Finishing the audio tracks...',
  mix: 'Mixing studio audio into the video...',
  video: 'Finishing the screen video...',
};

export function finishingStepText(step: string): string {
  return STEP_TEXT[step] ?? 'Mastering studio audio & preparing timeline...';
}

/** Elapsed whole seconds as m:ss (h:mm:ss from an hour); nothing for a value that is not a number. */
export function formatElapsed(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '';
  const s = Math.floor(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = String(s % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${r}` : `${m}:${r}`;
}

// Texts with which the native recording commands answer or refuse. A refusal
// means the page's idea of the recording is stale: the flow re-reads the
// status instead of reporting an error.

export const PREPARED_RECORDING_CANCELLED = 'Prepared recording cancelled';

const REFUSALS = [
  'A recording is already running',
  'The last recording is still being finished',
  'No recording is prepared',
  'No recording is running',
  'The recording is already paused',
  'The recording is not paused',
  'The recording is stopping',
];

export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

export function isRefusal(error: unknown): boolean {
  return REFUSALS.includes(errorText(error));
}

/** The last '/'-separated part of a folder path. */
export function lastPathPart(path: string): string {
  const parts = path.split('/');
  return parts[parts.length - 1] ?? '';
}

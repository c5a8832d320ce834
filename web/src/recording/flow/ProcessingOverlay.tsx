// The veils shown while a stopped recording is finished and opened. The card
// follows the native finishing: which step runs, how far it is when that is
// known, and for how long it has been working.
import { Loader2 } from 'lucide-react';

import type { FinishingStatus } from '../../api/types';
import { finishingStepText, formatElapsed } from './finishingText';

export interface ProcessingOverlayProps {
  isProcessing: boolean;
  finishing?: FinishingStatus | null;
  /** The window was closed during the recording: the program quits once it is saved. */
  quitWhenFinished?: boolean;
}

export function ProcessingOverlay({ isProcessing, finishing = null, quitWhenFinished = false }: ProcessingOverlayProps) {
  if (!isProcessing) return null;
  const progress = finishing?.progress;
  const percent = typeof progress === 'number' && Number.isFinite(progress) ? Math.round(Math.min(1, Math.max(0, progress)) * 100) : null;
  return (
    <>
      <div className="fixed inset-0 z-[90] flex flex-col items-center justify-center gap-3 bg-black/70">
        <Loader2 size={32} className="animate-spin text-violet-400" aria-hidden />
        <h2 className="text-base font-semibold text-text-primary">Processing Scene...</h2>
        <p className="text-sm text-text-secondary">Analyzing tracking data and audio waveforms</p>
      </div>
      <div
        role="status"
        aria-live="polite"
        className="fixed inset-0 z-[95] flex items-center justify-center bg-black/60"
        data-testid="processing-veil"
      >
        <div className="flex min-w-[320px] flex-col items-center gap-3 rounded-2xl border border-hairline bg-surface-50 px-8 py-6 text-center shadow-tooltip">
          <Loader2 size={28} className="animate-spin text-violet-400" aria-hidden />
          <h2 className="text-base font-semibold text-text-primary">Processing Recording</h2>
          <p className="text-sm text-text-secondary">
            {finishing ? finishingStepText(finishing.step) : 'Mastering studio audio & preparing timeline...'}
          </p>
          {finishing && (
            <div className="flex w-full flex-col items-center gap-1.5" data-testid="finishing-progress">
              {percent !== null && (
                <div className="h-1.5 w-full overflow-hidden rounded-full bg-surface-300">
                  <div className="h-full rounded-full bg-violet-500" style={{ width: `${percent}%` }} />
                </div>
              )}
              <span className="font-mono text-xs text-text-muted">
                {percent !== null ? `${percent}% · ` : ''}
                {formatElapsed(finishing.elapsed_secs)}
              </span>
            </div>
          )}
          {quitWhenFinished && (
            <p className="text-xs text-amber-300">Tavlet will close once the recording is saved.</p>
          )}
        </div>
      </div>
    </>
  );
}

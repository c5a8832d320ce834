// The veils shown while a stopped recording is finished and opened.
import { Loader2 } from 'lucide-react';

export function ProcessingOverlay({ isProcessing }: { isProcessing: boolean }) {
  if (!isProcessing) return null;
  return (
    <>
      <div className="fixed inset-0 z-[90] flex flex-col items-center justify-center gap-3 bg-black/70 backdrop-blur-sm">
        <Loader2 size={32} className="animate-spin text-violet-400" aria-hidden />
        <h2 className="text-base font-semibold text-text-primary">Processing Scene...</h2>
        <p className="text-sm text-text-secondary">Analyzing tracking data and audio waveforms</p>
      </div>
      <div
        role="status"
        aria-live="polite"
        className="fixed inset-0 z-[95] flex items-center justify-center bg-black/60 backdrop-blur-sm"
      >
        <div className="flex flex-col items-center gap-3 rounded-2xl border border-hairline bg-surface-50 px-8 py-6 text-center shadow-tooltip">
          <Loader2 size={28} className="animate-spin text-violet-400" aria-hidden />
          <h2 className="text-base font-semibold text-text-primary">Processing Recording</h2>
          <p className="text-sm text-text-secondary">Mastering studio audio &amp; preparing timeline...</p>
        </div>
      </div>
    </>
  );
}

// The start countdown over the whole editor window.
import { Kbd } from '../setup/SetupCards';

export function CountdownOverlay({ countdown }: { countdown: number | null }) {
  if (countdown === null) return null;
  return (
    <div
      role="alert"
      aria-live="assertive"
      className="fixed inset-0 z-[100] flex flex-col items-center justify-center gap-6 bg-black/80 backdrop-blur-md"
    >
      <div className="animate-pulse rounded-full bg-gradient-to-r from-violet-500 via-indigo-500 to-cyan-400 p-[3px]">
        <div className="flex h-[106px] w-[106px] items-center justify-center rounded-full bg-surface-50">
          <span className="font-mono text-[60px] font-black leading-none text-white" data-testid="countdown-number">
            {countdown}
          </span>
        </div>
      </div>
      <div className="flex flex-col items-center gap-3 rounded-2xl border border-hairline bg-surface-50/90 px-6 py-4 text-sm text-text-secondary">
        <div className="flex items-center gap-2 font-semibold uppercase tracking-wide text-text-primary">
          <span className="relative flex h-2.5 w-2.5">
            <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-emerald-400 opacity-75" />
            <span className="relative inline-flex h-2.5 w-2.5 rounded-full bg-emerald-500" />
          </span>
          {`Recording starts in ${countdown}s`}
        </div>
        <div className="flex items-center gap-2" data-testid="countdown-cancel-keys">
          <span>Cancel</span>
          <Kbd>Esc</Kbd>
          <span>or</span>
          <Kbd>F10</Kbd>
          <span>or</span>
          <Kbd>Ctrl + Esc</Kbd>
        </div>
        <div className="flex items-center gap-2 text-xs">
          <span>Once recording: Pause / Resume</span>
          <Kbd>F9</Kbd>
          <span>Finish &amp; Save</span>
          <Kbd>F10</Kbd>
        </div>
      </div>
    </div>
  );
}

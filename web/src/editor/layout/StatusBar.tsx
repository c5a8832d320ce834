import { formatRecorderTime } from '../../windows/recorderBarModel';

export interface StatusBarProps {
  version: string;
  isRecording: boolean;
  /** Whole seconds recorded so far. */
  duration: number;
}

/** The bottom row: recording time while recording, the product and version, and the platform. */
export function StatusBar({ version, isRecording, duration }: StatusBarProps) {
  return (
    <footer className="flex h-6 shrink-0 items-center justify-between border-t border-hairline bg-[#080808] px-3 text-[10px]">
      <div className="flex items-center gap-2">
        {isRecording && (
          <>
            <span className="recording-dot" data-testid="status-recording-dot" />
            <span className="font-mono text-accent">{formatRecorderTime(duration)}</span>
          </>
        )}
        <span className="text-text-muted">Tavlet v{version}</span>
      </div>
      <div className="flex items-center gap-1.5 text-text-muted">
        <span>Linux Native</span>
        <span>·</span>
        <span>Qt 6 WebEngine</span>
        <span>·</span>
        <span>C++20 Core</span>
      </div>
    </footer>
  );
}

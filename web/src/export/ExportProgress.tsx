// Progress of the export: status line and percent, the bar, and below it the
// written file's path, or the remaining time and render speed. Nothing here
// moves between progress reports (no spinning icon, no animated bar), so while
// an export takes the machine the page repaints only when the numbers change.
import { Check, Clock, Sparkles } from 'lucide-react';
import { formatRemaining } from './exportDialogModel';

export interface ExportProgressProps {
  isComplete: boolean;
  percent: number;
  statusText: string;
  remainingSecs: number;
  renderSpeed: number;
  finishedPath: string;
}

export function ExportProgress(p: ExportProgressProps) {
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-3 text-sm">
        <span className="flex min-w-0 items-center gap-2 text-text-primary">
          {p.isComplete ? (
            <Check className="h-4 w-4 shrink-0 text-emerald-400" aria-hidden />
          ) : (
            <Sparkles className="h-4 w-4 shrink-0 text-violet-400" aria-hidden />
          )}
          <span className="truncate" data-testid="export-status">
            {p.isComplete ? 'Video exported successfully!' : p.statusText || 'Rendering video...'}
          </span>
        </span>
        <span className="font-mono tabular-nums text-text-primary" data-testid="export-percent">
          {p.percent}%
        </span>
      </div>
      <div
        className="h-[10px] w-full overflow-hidden rounded-full bg-white/[0.06]"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={p.percent}
      >
        <div
          className={`h-full rounded-full ${
            p.isComplete
              ? 'bg-gradient-to-r from-emerald-500 to-teal-500'
              : 'bg-gradient-to-r from-violet-500 via-indigo-500 to-cyan-500'
          }`}
          style={{ width: `${p.percent}%` }}
        />
      </div>
      {p.isComplete ? (
        p.finishedPath !== '' && (
          <div className="truncate text-xs text-text-secondary" title={p.finishedPath} data-testid="export-finished-path">
            {`📂 ${p.finishedPath}`}
          </div>
        )
      ) : (
        <div className="flex items-center justify-between text-xs text-text-secondary">
          <span className="flex items-center gap-1.5" data-testid="export-remaining">
            <Clock className="h-3.5 w-3.5" aria-hidden />
            {formatRemaining(p.remainingSecs)}
          </span>
          {p.renderSpeed > 0 && (
            <span className="font-mono tabular-nums" data-testid="export-speed">{`${p.renderSpeed} fps`}</span>
          )}
        </div>
      )}
    </div>
  );
}

import { formatRecorderTime } from '../../windows/recorderBarModel';

/** The read-only Live panel shown while recording (and while a recording is being prepared). */
export function LivePanel({ durationSecs, isPaused, isPreparing = false }: { durationSecs: number; isPaused: boolean; isPreparing?: boolean }) {
  const status = isPreparing ? 'Preparing' : isPaused ? 'Paused' : 'Recording';
  return (
    <section className="border-b border-hairline px-3 py-2.5" aria-label="Live">
      <div className="mb-2 flex items-center gap-2 text-xs font-semibold text-text-primary">
        <span className="recording-dot" />
        Live
      </div>
      <dl className="grid grid-cols-2 gap-y-1 text-[11px]">
        <dt className="text-text-secondary">Duration</dt>
        <dd className="text-right font-mono text-text-primary" data-testid="live-duration">
          {formatRecorderTime(durationSecs)}
        </dd>
        <dt className="text-text-secondary">Status</dt>
        <dd className={`text-right font-semibold ${isPaused || isPreparing ? 'text-amber-400' : 'text-emerald-400'}`}>
          {status}
        </dd>
      </dl>
    </section>
  );
}

const SHORTCUTS = [
  ['Pause / Resume', 'F9'],
  ['Finish & Save', 'F10'],
  ['Alternate Stop', 'Ctrl + Esc'],
] as const;

/** The recording hotkeys (handled natively). */
export function ShortcutsList() {
  return (
    <dl className="flex flex-col gap-1.5 text-[11px]">
      {SHORTCUTS.map(([action, keys]) => (
        <div key={action} className="flex items-center justify-between">
          <dt className="text-text-secondary">{action}</dt>
          <dd>
            <kbd className="rounded border border-hairline bg-surface-200 px-1.5 py-px font-mono text-[10px] text-text-primary">
              {keys}
            </kbd>
          </dd>
        </div>
      ))}
    </dl>
  );
}

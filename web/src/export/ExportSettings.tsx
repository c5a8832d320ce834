// The dialog's settings: size, frame rate and studio audio while choosing;
// three chips with the chosen values while exporting or after.
import type { ReactNode } from 'react';
import { exportFrameSize, FPS_OPTIONS, RESOLUTION_OPTIONS, type ExportChoices } from './exportDialogModel';

/** "16:9 · 1920 × 1080": the shape and the pixels the export writes. */
export function shapeText(resolution: string, aspectRatio: string): string {
  const { width, height } = exportFrameSize(resolution, aspectRatio);
  return `${aspectRatio} · ${width} × ${height}`;
}

const selectClass =
  'w-full rounded-lg border border-white/10 bg-[#15151f] px-3 py-2 text-sm text-text-primary outline-none transition-colors hover:border-white/20 focus:border-violet-500/70';

function Card({ label, htmlFor, children }: { label: string; htmlFor: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2 rounded-xl border border-white/10 bg-white/[0.03] p-3">
      <label htmlFor={htmlFor} className="text-[11px] font-semibold uppercase tracking-wider text-text-secondary">
        {label}
      </label>
      {children}
    </div>
  );
}

export function ExportSettings({
  choices,
  onChange,
  aspectRatio,
}: {
  choices: ExportChoices;
  onChange: (change: Partial<ExportChoices>) => void;
  aspectRatio: string;
}) {
  return (
    <div className="flex flex-col gap-3">
      <div className="grid grid-cols-2 gap-3">
        <Card label="Resolution" htmlFor="export-resolution">
          <select
            id="export-resolution"
            className={selectClass}
            value={choices.chosenResolution}
            onChange={(e) => onChange({ chosenResolution: e.target.value })}
          >
            {RESOLUTION_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
          <span className="text-xs text-text-secondary" data-testid="export-shape">
            {shapeText(choices.chosenResolution, aspectRatio)}
          </span>
        </Card>
        <Card label="Frame Rate" htmlFor="export-fps">
          <select
            id="export-fps"
            className={selectClass}
            value={choices.chosenFps}
            onChange={(e) => onChange({ chosenFps: Number(e.target.value) })}
          >
            {FPS_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </Card>
      </div>
      <label
        htmlFor="export-studio-audio"
        className="flex cursor-pointer items-center justify-between gap-3 rounded-xl border border-white/10 bg-white/[0.03] p-3"
      >
        <span className="flex flex-col">
          <span className="text-sm font-medium text-text-primary">Studio Audio</span>
          <span className="text-xs text-text-secondary">Noise reduction &amp; broadcast equalization</span>
        </span>
        <input
          id="export-studio-audio"
          type="checkbox"
          className="h-4 w-4 accent-violet-500"
          checked={choices.studioAudio}
          onChange={(e) => onChange({ studioAudio: e.target.checked })}
        />
      </label>
    </div>
  );
}

export function ExportChips({ resolution, fps, aspectRatio }: { resolution: string; fps: number; aspectRatio: string }) {
  return (
    <div className="flex flex-wrap gap-2">
      {[resolution, shapeText(resolution, aspectRatio), `${fps} FPS`, 'MP4 (H.264)'].map((chip) => (
        <span
          key={chip}
          className="rounded-full border border-white/10 bg-white/[0.04] px-3 py-1 text-xs font-medium text-text-secondary"
        >
          {chip}
        </span>
      ))}
    </div>
  );
}

// The header column: one cell per track row. It lies inside the track area,
// stuck to its left edge, so it scrolls vertically as one with the rows.
import { Clapperboard, Focus, Monitor, Volume2, VolumeX, Webcam } from 'lucide-react';
import { forwardRef, memo } from 'react';
import type { ReactNode } from 'react';
import { HEADER_COLUMN_PX } from './trackView';

export const ROW_HEIGHT = { ruler: 24, screen: 64, webcam: 56, keyframes: 64, audio: 64 } as const;

export interface TrackHeadersProps {
  hasWebcam: boolean;
  keyframeCount: number;
  audioRowMuted: boolean;
  onToggleAudioRow(): void;
}

/** A press on the column is no scrub: nothing under it is the axis. */
const keep = (e: { stopPropagation(): void }) => e.stopPropagation();

function Cell({ height, title, dim = false, children }: { height: number; title: string; dim?: boolean; children: ReactNode }) {
  return (
    <div
      title={title}
      style={{ height }}
      className={`flex shrink-0 items-center justify-center border-b border-hairline text-text-secondary ${dim ? 'opacity-35' : ''}`}
    >
      {children}
    </div>
  );
}

// Re-rendered only when what it shows changes, not on every edit of the tracks.
export const TrackHeaders = memo(
  forwardRef<HTMLDivElement, TrackHeadersProps>(function TrackHeaders(p, ref) {
    return (
      <div
        ref={ref}
        data-testid="track-headers"
        onPointerDown={keep}
        style={{ width: HEADER_COLUMN_PX }}
        className="sticky left-0 z-10 flex shrink-0 flex-col border-r border-hairline bg-surface-50"
      >
        <div className="sticky top-0 z-10 bg-surface-50">
          <Cell height={ROW_HEIGHT.ruler} title="Timeline Tracks (60 FPS)">
            <Clapperboard size={13} />
          </Cell>
        </div>
        <Cell height={ROW_HEIGHT.screen} title="Screen Video Track">
          <Monitor size={15} />
        </Cell>
        <Cell
          height={ROW_HEIGHT.webcam}
          title={p.hasWebcam ? 'Webcam Video Track' : 'Webcam (No Camera Recorded)'}
          dim={!p.hasWebcam}
        >
          <Webcam size={15} />
        </Cell>
        <Cell height={ROW_HEIGHT.keyframes} title={`Cursor & Zoom Events (${p.keyframeCount} Keyframes)`}>
          <Focus size={15} />
        </Cell>
        <button
          type="button"
          title={p.audioRowMuted ? 'Audio Track (Muted - Click to Unmute)' : 'Audio Track (Click to Mute)'}
          onClick={p.onToggleAudioRow}
          style={{ height: ROW_HEIGHT.audio }}
          className="flex shrink-0 items-center justify-center border-b border-hairline text-text-secondary hover:text-text-primary"
        >
          {p.audioRowMuted ? <VolumeX size={15} /> : <Volume2 size={15} />}
        </button>
      </div>
    );
  }),
);

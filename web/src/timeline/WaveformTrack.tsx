// The audio row: bars side by side across the content, laid out by flexbox.
import { memo } from 'react';
import { ROW_HEIGHT } from './TrackHeaders';

export const WaveformTrack = memo(function WaveformTrack({ bars, muted }: { bars: number[]; muted: boolean }) {
  return (
    <div
      data-testid="waveform"
      className={`flex items-center border-b border-hairline ${muted ? 'opacity-25' : ''}`}
      style={{ height: ROW_HEIGHT.audio }}
    >
      {bars.map((ratio, k) => (
        <div
          key={k}
          className="mx-[0.5px] min-w-0 flex-1 rounded-t-sm bg-gradient-to-b from-violet-400 to-cyan-400"
          style={{ height: `${Math.max(2, ratio * 96)}%` }}
        />
      ))}
    </div>
  );
});

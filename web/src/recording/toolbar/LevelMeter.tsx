import { Volume2, VolumeX } from 'lucide-react';

import { cx } from '../../ui';
import { BAR_COUNT, barColour, barHeight } from './levelMeterModel';
import { allowMeterFromUserAction } from './meterConsent';

export interface LevelMeterProps {
  /** The microphone or the system audio is on. */
  enabled: boolean;
  /** Lit bars (0..12) of the measured level; null when nothing is measured. */
  litBars?: number | null;
  label?: string;
}

const COLOURS = { rose: 'bg-rose-500', amber: 'bg-amber-400', green: 'bg-emerald-500' } as const;
const BARS = Array.from({ length: BAR_COUNT }, (_, i) => i);

/** Shows the level it is given and nothing else: still and empty when nothing is measured. */
export function LevelMeter({ enabled, litBars = null, label = 'Audio' }: LevelMeterProps) {
  const lit = enabled && litBars !== null ? litBars : 0;
  const measuring = enabled && litBars !== null;
  return (
    <button
      type="button"
      className="flex items-center gap-1.5 rounded-md px-1 text-xs text-text-secondary hover:bg-surface-200"
      data-testid="level-meter"
      data-measuring={measuring ? 'true' : 'false'}
      title={!enabled ? 'Audio off' : measuring ? 'Live level of the chosen microphone and the system audio' : 'Click to measure the level'}
      onClick={allowMeterFromUserAction}
    >
      {enabled ? <Volume2 size={14} className="text-emerald-400" aria-hidden /> : <VolumeX size={14} aria-hidden />}
      <span>{label}</span>
      <div className="flex h-4 w-20 items-end gap-[2px]" aria-hidden>
        {BARS.map((index) => (
          <span
            key={index}
            data-testid="level-bar"
            data-lit={index < lit ? 'true' : 'false'}
            className={cx('flex-1 rounded-sm', index < lit ? COLOURS[barColour(index)] : 'bg-surface-300')}
            style={{ height: `${barHeight(index)}%` }}
          />
        ))}
      </div>
    </button>
  );
}

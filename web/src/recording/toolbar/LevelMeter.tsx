import { Volume2, VolumeX } from 'lucide-react';
import { useEffect, useState } from 'react';

import { cx } from '../../ui';
import { BAR_STEP_MS, barColour, DISABLED_BAR_HEIGHT, INITIAL_BAR_HEIGHTS, randomBarHeight } from './levelMeterModel';

export interface LevelMeterProps {
  enabled: boolean;
  label?: string;
}

const COLOURS = { rose: 'bg-rose-500', amber: 'bg-amber-400', green: 'bg-emerald-500' } as const;

export function LevelMeter({ enabled, label = 'Audio' }: LevelMeterProps) {
  const [heights, setHeights] = useState(INITIAL_BAR_HEIGHTS);

  useEffect(() => {
    if (!enabled) return undefined;
    const timer = setInterval(() => {
      setHeights(INITIAL_BAR_HEIGHTS.map(() => randomBarHeight(Math.random())));
    }, BAR_STEP_MS);
    return () => clearInterval(timer);
  }, [enabled]);

  return (
    <div className="flex items-center gap-1.5 text-xs text-text-secondary" data-testid="level-meter">
      {enabled ? (
        <Volume2 size={14} className="animate-pulse text-emerald-400" aria-hidden />
      ) : (
        <VolumeX size={14} aria-hidden />
      )}
      <span>{label}</span>
      <div className="flex h-4 w-20 items-end gap-[2px]" aria-hidden>
        {heights.map((height, index) => {
          const shown = enabled ? height : DISABLED_BAR_HEIGHT;
          return (
            <span
              key={index}
              data-testid="level-bar"
              className={cx('flex-1 rounded-sm transition-[height] duration-100', enabled ? COLOURS[barColour(shown)] : 'bg-surface-300')}
              style={{ height: `${shown}%` }}
            />
          );
        })}
      </div>
    </div>
  );
}

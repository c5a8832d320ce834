import { useId, type ReactNode } from 'react';
import { cx, focusRing } from './classNames';

export interface SliderProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step?: number;
  onChange: (value: number) => void;
  /** The value as shown beside the label (default: the number itself). */
  format?: (value: number) => string;
  /** Called once when a drag or key change ends (e.g. one undo stop). */
  onCommit?: (value: number) => void;
  disabled?: boolean;
  icon?: ReactNode;
  className?: string;
}

/** A labelled range slider with its current value on the right. */
export function Slider({ label, value, min, max, step = 1, onChange, format, onCommit, disabled, icon, className }: SliderProps) {
  const id = useId();
  const shown = format ? format(value) : String(value);
  const percent = max > min ? ((Math.min(max, Math.max(min, value)) - min) / (max - min)) * 100 : 0;
  const commit = (event: { currentTarget: HTMLInputElement }) => onCommit?.(Number(event.currentTarget.value));
  return (
    <div className={cx('flex flex-col gap-1.5', disabled && 'opacity-40', className)}>
      <div className="flex items-center justify-between gap-2 text-xs">
        <label htmlFor={id} className="flex items-center gap-1.5 font-medium text-text-secondary">
          {icon}
          {label}
        </label>
        <span className="font-mono tabular-nums text-text-primary">{shown}</span>
      </div>
      <input
        id={id}
        type="range"
        min={min}
        max={max}
        step={step}
        value={value}
        disabled={disabled}
        aria-valuetext={shown}
        onChange={(event) => onChange(Number(event.currentTarget.value))}
        onPointerUp={commit}
        onKeyUp={commit}
        className={cx('h-1.5 w-full cursor-pointer appearance-none rounded-full accent-violet-500', focusRing)}
        style={{ background: `linear-gradient(to right, #8b5cf6 ${percent}%, #333333 ${percent}%)` }}
      />
    </div>
  );
}

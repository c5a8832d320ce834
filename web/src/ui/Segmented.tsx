import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import { cx, focusRing } from './classNames';

export interface SegmentOption<T extends string | number> {
  value: T;
  label: ReactNode;
  /** Tooltip; also the accessible name when `label` is not text. */
  title?: string;
  disabled?: boolean;
}

export interface SegmentedProps<T extends string | number> {
  /** Accessible name of the group. */
  label: string;
  options: SegmentOption<T>[];
  value: T;
  onChange: (value: T) => void;
  size?: 'sm' | 'md';
  fullWidth?: boolean;
  className?: string;
}

/** A row of mutually exclusive choices (a radio group); arrows move the choice. */
export function Segmented<T extends string | number>({
  label,
  options,
  value,
  onChange,
  size = 'md',
  fullWidth,
  className,
}: SegmentedProps<T>) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const enabled = options.map((o, i) => (o.disabled ? -1 : i)).filter((i) => i >= 0);

  const onKey = (event: KeyboardEvent, index: number) => {
    const step = event.key === 'ArrowRight' || event.key === 'ArrowDown' ? 1 : event.key === 'ArrowLeft' || event.key === 'ArrowUp' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const at = enabled.indexOf(index);
    const next = enabled[(at + step + enabled.length) % enabled.length];
    onChange(options[next].value);
    refs.current[next]?.focus();
  };

  return (
    <div
      role="radiogroup"
      aria-label={label}
      className={cx('inline-flex gap-0.5 rounded-lg border border-hairline bg-surface-100 p-0.5', fullWidth && 'flex w-full', className)}
    >
      {options.map((option, index) => {
        const chosen = option.value === value;
        return (
          <button
            key={String(option.value)}
            ref={(el) => {
              refs.current[index] = el;
            }}
            type="button"
            role="radio"
            aria-checked={chosen}
            aria-label={typeof option.label === 'string' ? undefined : option.title}
            title={option.title}
            disabled={option.disabled}
            tabIndex={chosen ? 0 : -1}
            onClick={() => onChange(option.value)}
            onKeyDown={(event) => onKey(event, index)}
            className={cx(
              'inline-flex items-center justify-center gap-1.5 whitespace-nowrap rounded-md font-medium transition-colors duration-150 disabled:opacity-40',
              focusRing,
              size === 'sm' ? 'h-6 px-2 text-[11px]' : 'h-7 px-3 text-xs',
              fullWidth && 'flex-1',
              chosen ? 'bg-surface-300 text-text-primary shadow' : 'text-text-secondary hover:text-text-primary',
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}

import { cx, focusRing } from './classNames';

export interface ToggleProps {
  checked: boolean;
  /** Called with the new value. */
  onChange: (checked: boolean) => void;
  /** Accessible name; shown beside the switch unless `hideLabel`. */
  label: string;
  hideLabel?: boolean;
  /** Tooltip (e.g. "Disable Camera" / "Enable Camera"). */
  title?: string;
  disabled?: boolean;
  size?: 'sm' | 'md';
  className?: string;
}

/** An on/off switch (role "switch"); Space and Enter flip it like a click. */
export function Toggle({ checked, onChange, label, hideLabel, title, disabled, size = 'md', className }: ToggleProps) {
  const track = size === 'sm' ? 'h-4 w-7' : 'h-5 w-9';
  const knob = size === 'sm' ? 'h-3 w-3' : 'h-4 w-4';
  const shift = size === 'sm' ? 'translate-x-3' : 'translate-x-4';
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={hideLabel ? label : undefined}
      title={title}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className={cx('inline-flex items-center gap-2 rounded-full text-sm text-text-primary disabled:opacity-40', focusRing, className)}
    >
      <span
        className={cx(
          'relative inline-flex shrink-0 items-center rounded-full p-0.5 transition-colors duration-150',
          track,
          checked ? 'bg-violet-600' : 'bg-surface-300',
        )}
      >
        <span
          className={cx(
            'rounded-full bg-white shadow transition-transform duration-150',
            knob,
            checked ? shift : 'translate-x-0',
          )}
        />
      </span>
      {!hideLabel && <span>{label}</span>}
    </button>
  );
}

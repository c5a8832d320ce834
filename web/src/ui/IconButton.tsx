import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from 'react';
import { cx, focusRing } from './classNames';

export type IconButtonVariant = 'ghost' | 'secondary' | 'danger';

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'children'> {
  /** Accessible name, also shown as the tooltip unless `tooltip` differs. */
  label: string;
  tooltip?: string;
  icon: ReactNode;
  variant?: IconButtonVariant;
  size?: 'sm' | 'md';
  /** Highlighted (violet), e.g. a switched-on source. */
  active?: boolean;
}

const variants: Record<IconButtonVariant, string> = {
  ghost: 'text-text-secondary hover:bg-surface-200 hover:text-text-primary',
  secondary: 'border border-hairline bg-surface-200 text-text-primary hover:border-hairline-hover hover:bg-surface-300',
  danger: 'text-text-secondary hover:bg-rose-500/15 hover:text-rose-400',
};

/** A square button showing only an icon; its name is `label`. */
export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { label, tooltip, icon, variant = 'ghost', size = 'md', active, className, type = 'button', ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      aria-label={label}
      title={tooltip ?? label}
      className={cx(
        'inline-flex shrink-0 items-center justify-center rounded-lg transition-all duration-150 active:scale-90 disabled:pointer-events-none disabled:opacity-40',
        focusRing,
        size === 'sm' ? 'h-7 w-7' : 'h-8 w-8',
        active ? 'bg-violet-500/15 text-violet-300 hover:bg-violet-500/25' : variants[variant],
        className,
      )}
      {...rest}
    >
      {icon}
    </button>
  );
});

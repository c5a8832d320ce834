import type { ButtonHTMLAttributes } from 'react';

/** A compact toolbar button; `active` highlights the chosen one of a group. */
export function ToolButton({
  active = false,
  className = '',
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { active?: boolean }) {
  const look = active
    ? 'bg-violet-500/20 text-violet-200 border-violet-400/40'
    : 'border-transparent text-text-secondary hover:bg-surface-200 hover:text-text-primary';
  return (
    <button
      type="button"
      className={`flex h-7 shrink-0 items-center gap-1.5 rounded-md border px-2 text-xs font-medium transition-colors disabled:pointer-events-none disabled:opacity-40 ${look} ${className}`}
      {...rest}
    />
  );
}

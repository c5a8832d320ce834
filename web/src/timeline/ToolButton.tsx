import type { ButtonHTMLAttributes, MouseEvent } from 'react';

/**
 * Toolbar buttons take no focus from a mouse press (the keyboard still reaches
 * them with Tab): after a click, Space goes on playing instead of pressing the
 * button clicked last.
 */
export const keepFocus = (event: MouseEvent) => event.preventDefault();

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
      onMouseDown={keepFocus}
      className={`flex h-7 shrink-0 items-center gap-1.5 rounded-md border px-2 text-xs font-medium transition-colors disabled:pointer-events-none disabled:opacity-40 ${look} ${className}`}
      {...rest}
    />
  );
}

import { cloneElement, forwardRef, isValidElement, useId, type InputHTMLAttributes, type ReactElement } from 'react';
import { cx, focusRing } from './classNames';

export interface FieldProps {
  label: string;
  /** A line of help under the control. */
  hint?: string;
  /** An error under the control; marks the control invalid. */
  error?: string;
  /** One control; it receives the id, and the described-by and invalid marks. */
  children: ReactElement;
  className?: string;
}

/** A label over one control, with an optional hint or error below it. */
export function Field({ label, hint, error, children, className }: FieldProps) {
  const id = useId();
  const noteId = `${id}-note`;
  const note = error ?? hint;
  const control = isValidElement(children)
    ? cloneElement(children as ReactElement<Record<string, unknown>>, {
        id,
        'aria-describedby': note ? noteId : undefined,
        'aria-invalid': error ? true : undefined,
      })
    : children;
  return (
    <div className={cx('flex flex-col gap-1.5', className)}>
      <label htmlFor={id} className="label-sm">
        {label}
      </label>
      {control}
      {note && (
        <p id={noteId} className={cx('text-xs', error ? 'text-rose-400' : 'text-text-secondary')}>
          {note}
        </p>
      )}
    </div>
  );
}

export type TextInputProps = InputHTMLAttributes<HTMLInputElement>;

/** A one-line text box in the product's look. */
export const TextInput = forwardRef<HTMLInputElement, TextInputProps>(function TextInput({ className, type = 'text', ...rest }, ref) {
  return (
    <input
      ref={ref}
      type={type}
      className={cx(
        'h-9 w-full select-text rounded-lg border border-hairline bg-surface-100 px-3 text-sm text-text-primary transition-colors duration-150 placeholder:text-text-muted hover:border-hairline-hover focus-visible:border-violet-500/60 aria-[invalid=true]:border-rose-500/70 disabled:opacity-40',
        focusRing,
        className,
      )}
      {...rest}
    />
  );
});

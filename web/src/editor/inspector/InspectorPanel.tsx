import { ChevronDown } from 'lucide-react';
import { useId, type ReactNode } from 'react';

export interface InspectorPanelProps {
  /** Names the section in the page (`inspector-<id>`), so the title bar can bring it into view. */
  id?: string;
  icon: ReactNode;
  title: string;
  tag: string;
  open: boolean;
  onToggle(): void;
  children: ReactNode;
}

/** A collapsible inspector panel: a header (icon, title, tag, chevron) over its rows. */
export function InspectorPanel({ id, icon, title, tag, open, onToggle, children }: InspectorPanelProps) {
  const bodyId = useId();
  return (
    <section id={id ? `inspector-${id}` : undefined} className="border-b border-hairline">
      <button
        type="button"
        aria-expanded={open}
        aria-controls={bodyId}
        onClick={onToggle}
        className="flex w-full items-center gap-2 px-3 py-2.5 text-left hover:bg-surface-50"
      >
        <span className="text-violet-300">{icon}</span>
        <span className="flex-1 text-xs font-semibold text-text-primary">{title}</span>
        <span className="rounded bg-surface-200 px-1.5 py-px text-[9px] font-bold tracking-wider text-text-secondary">
          {tag}
        </span>
        <ChevronDown className={`h-3.5 w-3.5 text-text-muted transition-transform ${open ? '' : '-rotate-90'}`} />
      </button>
      {open && (
        <div id={bodyId} className="flex flex-col gap-3 px-3 pb-3 pt-1">
          {children}
        </div>
      )}
    </section>
  );
}

/** A small uppercase row label. */
export function RowLabel({ children, aside }: { children: ReactNode; aside?: ReactNode }) {
  return (
    <div className="flex items-center justify-between text-[10px] font-semibold uppercase tracking-wider text-text-secondary">
      <span>{children}</span>
      {aside !== undefined && <span className="font-mono normal-case tracking-normal text-text-primary">{aside}</span>}
    </div>
  );
}

/** A checkbox row with an optional sub-line. */
export function CheckRow(props: {
  id?: string;
  label: string;
  subLine?: string;
  title?: string;
  checked: boolean;
  onChange(checked: boolean): void;
}) {
  const labelId = useId();
  const subId = useId();
  return (
    <label className="flex cursor-pointer items-start gap-2" title={props.title}>
      <input
        id={props.id}
        type="checkbox"
        aria-labelledby={labelId}
        aria-describedby={props.subLine ? subId : undefined}
        checked={props.checked}
        onChange={(event) => props.onChange(event.target.checked)}
        className="mt-0.5 h-3.5 w-3.5 shrink-0 cursor-pointer accent-violet-500"
      />
      <span className="flex flex-col">
        <span id={labelId} className="text-xs font-medium text-text-primary">
          {props.label}
        </span>
        {props.subLine && (
          <span id={subId} className="text-[10px] text-text-muted">
            {props.subLine}
          </span>
        )}
      </span>
    </label>
  );
}

/** A two-choice (or more) button row. */
export function ChoiceButtons<T extends string | number>(props: {
  options: { value: T; label: string; id?: string }[];
  value: T;
  disabled?: boolean;
  onChange(value: T): void;
}) {
  return (
    <div className="grid grid-flow-col gap-1">
      {props.options.map((option) => (
        <button
          key={String(option.value)}
          id={option.id}
          type="button"
          disabled={props.disabled}
          aria-pressed={option.value === props.value}
          onClick={() => props.onChange(option.value)}
          className={`h-7 rounded-md border text-[11px] font-semibold transition-colors disabled:cursor-not-allowed disabled:opacity-40 ${
            option.value === props.value
              ? 'border-violet-500/60 bg-violet-500/15 text-violet-200'
              : 'border-hairline bg-surface-100 text-text-secondary hover:text-text-primary'
          }`}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

/** A colour input with its hex value beside it. */
export function ColorRow(props: { label: string; value: string; onChange(value: string): void }) {
  return (
    <label className="flex items-center justify-between gap-2">
      <span className="text-[11px] font-medium text-text-secondary">{props.label}</span>
      <span className="flex items-center gap-2">
        <span className="font-mono text-[10px] text-text-muted">{props.value}</span>
        <input
          type="color"
          aria-label={props.label}
          value={props.value}
          onChange={(event) => props.onChange(event.target.value)}
          className="h-6 w-8 cursor-pointer rounded border border-hairline bg-transparent"
        />
      </span>
    </label>
  );
}

/** Round colour swatches and a custom colour input; the current colour is enlarged and ringed. */
export function SwatchRow(props: {
  swatches: readonly { color: string; name: string }[];
  value: string;
  onChange(color: string): void;
  /** Wraps the custom input in a rainbow button. */
  rainbow?: boolean;
}) {
  const current = props.value.trim().toLowerCase();
  return (
    <div className="flex flex-wrap items-center gap-1.5">
      {props.swatches.map((swatch) => {
        const selected = swatch.color.toLowerCase() === current;
        return (
          <button
            key={swatch.color}
            type="button"
            title={swatch.name}
            aria-label={swatch.name}
            aria-pressed={selected}
            onClick={() => props.onChange(swatch.color)}
            className={`h-5 w-5 rounded-full border border-white/20 transition-transform ${
              selected ? 'scale-125 ring-2 ring-violet-400 ring-offset-1 ring-offset-surface' : 'hover:scale-110'
            }`}
            style={{ background: swatch.color }}
          />
        );
      })}
      {props.rainbow ? (
        <label
          title="Custom Color"
          className="relative h-5 w-5 cursor-pointer overflow-hidden rounded-full border border-white/20"
          style={{ background: 'conic-gradient(#f43f5e, #f59e0b, #10b981, #06b6d4, #8b5cf6, #f43f5e)' }}
        >
          <input
            type="color"
            aria-label="Custom Color"
            value={props.value}
            onChange={(event) => props.onChange(event.target.value)}
            className="absolute inset-0 cursor-pointer opacity-0"
          />
        </label>
      ) : (
        <input
          type="color"
          title="Custom Color"
          aria-label="Custom Color"
          value={props.value}
          onChange={(event) => props.onChange(event.target.value)}
          className="h-5 w-7 cursor-pointer rounded border border-hairline bg-transparent p-0"
        />
      )}
    </div>
  );
}

// A part of a window that fails while drawing shows what happened in its own
// place instead of taking the whole window down with it (React unmounts the
// entire tree when an error escapes every boundary, leaving a blank window).
import { AlertTriangle, RotateCcw } from 'lucide-react';
import { Component, type ErrorInfo, type ReactNode } from 'react';

import { Button } from './Button';
import { cx } from './classNames';

export interface ErrorBoundaryProps {
  /** What failed, as the message names it ("The preview", "This window"). */
  area: string;
  children: ReactNode;
  /** A change of this value (another project opened) draws the area afresh. */
  resetKey?: unknown;
  /** Fills the window instead of sitting inside an area. */
  fullWindow?: boolean;
  /**
   * Draws nothing on failure (the error is still logged): for a see-through
   * window over the screen being recorded, where a message would be recorded too.
   */
  silent?: boolean;
  className?: string;
}

interface ErrorBoundaryState {
  error: Error | null;
  resetKey: unknown;
}

function asError(value: unknown): Error {
  return value instanceof Error ? value : new Error(typeof value === 'string' ? value : String(value));
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<ErrorBoundaryState> {
    return { error: asError(error) };
  }

  static getDerivedStateFromProps(props: ErrorBoundaryProps, state: ErrorBoundaryState): Partial<ErrorBoundaryState> | null {
    if (Object.is(props.resetKey, state.resetKey)) return null;
    return { resetKey: props.resetKey, error: null };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`[Tavlet] ${this.props.area} stopped working:`, error, info.componentStack);
  }

  private readonly retry = () => this.setState({ error: null });

  render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    if (this.props.silent) return null;
    return (
      <div
        role="alert"
        data-testid="error-boundary"
        className={cx(
          'flex flex-col items-center justify-center gap-3 p-6 text-center',
          this.props.fullWindow ? 'h-screen w-screen bg-surface text-text-primary' : 'h-full w-full bg-surface-50/60',
          this.props.className,
        )}
      >
        <AlertTriangle className="h-7 w-7 text-amber-400" aria-hidden />
        <div className="text-sm font-semibold text-text-primary">{this.props.area} stopped working</div>
        <div className="max-w-md break-words text-xs text-text-secondary">{error.message || 'An unexpected error occurred.'}</div>
        <div className="text-[11px] text-text-muted">
          Try again, or open another project. Your saved projects are not affected.
        </div>
        <Button size="sm" variant="secondary" icon={<RotateCcw className="h-3.5 w-3.5" />} onClick={this.retry}>
          Try again
        </Button>
      </div>
    );
  }
}

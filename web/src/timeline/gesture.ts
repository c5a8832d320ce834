// Reports of a drag, shaped for a history that records whole gestures.

/** Second argument of the timeline's change callbacks. */
export interface ChangeOptions {
  /**
   * The value is one step of a drag in progress: apply it without recording
   * an undo stop. The stop was marked by `onGestureStart` just before the
   * drag's first step.
   */
  transient?: boolean;
}

export interface GestureHooks {
  onGestureStart?(): void;
  onGestureEnd?(): void;
}

/**
 * One drag at a time. Outside a drag a report is a plain one-off change. The
 * first report of a drag first opens the gesture (`onGestureStart`) and is
 * then sent, like every later one, as transient; a drag that changes nothing
 * opens no gesture. Without `onGestureStart` every report is plain.
 */
export class GestureReports {
  private active = false;
  private opened = false;

  constructor(private readonly hooks: () => GestureHooks) {}

  begin(): void {
    this.end();
    this.active = true;
  }

  get isActive(): boolean {
    return this.active;
  }

  report(send: (options?: ChangeOptions) => void): void {
    const hooks = this.hooks();
    if (!this.active || !hooks.onGestureStart) {
      send();
      return;
    }
    if (!this.opened) {
      this.opened = true;
      hooks.onGestureStart();
    }
    send({ transient: true });
  }

  end(): void {
    if (this.opened) this.hooks().onGestureEnd?.();
    this.active = false;
    this.opened = false;
  }
}

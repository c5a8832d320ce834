// Damped springs that move the preview's camera, cursor size and webcam overlay.
// A spring carries its own velocity, so a target that changes mid-move bends the
// move instead of restarting it.

export interface SpringOptions {
  mass?: number;
  stiffness?: number;
  damping?: number;
  /** Initial velocity, units per second. */
  velocity?: number;
}

export interface SpringConfig {
  mass: number;
  stiffness: number;
  damping: number;
  velocity: number;
}

export const DEFAULT_SPRING_CONFIG: Readonly<SpringConfig> = Object.freeze({
  mass: 1,
  stiffness: 95,
  damping: 10.2,
  velocity: 0,
});

export class Spring {
  current: number;
  target: number;
  velocity: number;
  readonly config: SpringConfig;

  constructor(initial = 0, options: SpringOptions = {}) {
    this.config = { ...DEFAULT_SPRING_CONFIG, ...stripUndefined(options) };
    this.current = initial;
    this.target = initial;
    this.velocity = this.config.velocity;
  }

  setTarget(value: number): void {
    this.target = value;
  }

  /**
   * Close enough to its target, and slow enough, that further steps change
   * nothing that can be seen; `tolerance` is in the spring's own unit (per
   * second for the velocity, ten times looser).
   */
  isAtRest(tolerance: number): boolean {
    return Math.abs(this.current - this.target) < tolerance && Math.abs(this.velocity) < tolerance * 10;
  }

  /** Semi-implicit Euler: the new velocity moves the value. Nothing is clamped or snapped. */
  update(dt = 1 / 60): number {
    const { mass, stiffness, damping } = this.config;
    const springForce = -stiffness * (this.current - this.target);
    const dampingForce = -damping * this.velocity;
    const acceleration = (springForce + dampingForce) / mass;
    this.velocity += acceleration * dt;
    this.current += this.velocity * dt;
    return this.current;
  }
}

function stripUndefined(options: SpringOptions): SpringOptions {
  const out: SpringOptions = {};
  for (const key of ['mass', 'stiffness', 'damping', 'velocity'] as const) {
    if (options[key] !== undefined) out[key] = options[key];
  }
  return out;
}

export interface CursorSpringState {
  x: number;
  y: number;
  scale: number;
  /** Cursor speed, canvas pixels per second. */
  velocity: number;
}

/**
 * The position springs (mass 0.15, stiffness 2400, damping 80) are only stable
 * for steps below 2 x mass / damping = 3.75 ms; a display frame is 4 to 10 times
 * longer. They are therefore advanced in sub-steps of at most this length, which
 * keeps them finite and their velocity a true cursor speed for the scale rule.
 */
export const CURSOR_MAX_SUBSTEP_S = 0.002;

export const CLICK_PULSE_MS = 180;
const CLICK_PULSE_SCALE = 1.45;

export type PulseTimer = (callback: () => void, delayMs: number) => unknown;

export class CursorSpring {
  readonly x: Spring;
  readonly y: Spring;
  readonly scale: Spring;
  isClicked = false;
  private readonly startTimer: PulseTimer;
  private readonly pending = new Set<ReturnType<typeof setTimeout> | unknown>();

  constructor(x = 0, y = 0, startTimer: PulseTimer = (cb, ms) => setTimeout(cb, ms)) {
    this.x = new Spring(x, { mass: 0.15, stiffness: 2400, damping: 80 });
    this.y = new Spring(y, { mass: 0.15, stiffness: 2400, damping: 80 });
    this.scale = new Spring(1, { mass: 0.8, stiffness: 220, damping: 30 });
    this.startTimer = startTimer;
  }

  setPosition(x: number, y: number): void {
    // A non-finite target would poison the springs for good.
    if (Number.isFinite(x)) this.x.setTarget(x);
    if (Number.isFinite(y)) this.y.setTarget(y);
  }

  /** Swells the cursor; each pulse's own timer ends the pulse 180 ms after it began. */
  triggerClickPulse(): void {
    this.isClicked = true;
    this.scale.setTarget(CLICK_PULSE_SCALE);
    const handle = this.startTimer(() => {
      this.pending.delete(handle);
      this.scale.setTarget(1);
      this.isClicked = false;
    }, CLICK_PULSE_MS);
    this.pending.add(handle);
  }

  /** Stops pending pulse timers (the preview is going away). */
  dispose(): void {
    for (const handle of this.pending) clearTimeout(handle as ReturnType<typeof setTimeout>);
    this.pending.clear();
  }

  update(dt = 1 / 60): CursorSpringState {
    const step = Number.isFinite(dt) && dt > 0 ? dt : 0;
    const count = Math.ceil(step / CURSOR_MAX_SUBSTEP_S);
    for (let i = 0; i < count; i++) {
      this.x.update(step / count);
      this.y.update(step / count);
    }
    this.scale.update(step);
    const speed = Math.hypot(this.x.velocity, this.y.velocity);
    if (!this.isClicked) {
      if (speed > 150) this.scale.setTarget(Math.min(1.25, 1 + speed / 2000));
      else if (speed < 50) this.scale.setTarget(1);
    }
    return { x: this.x.current, y: this.y.current, scale: this.scale.current, velocity: speed };
  }
}

/** The springs of the preview with their fixed constants. */
export function createCameraSprings() {
  return {
    zoom: new Spring(1, { mass: 1, stiffness: 90, damping: 9.8 }),
    centerX: new Spring(960, { mass: 1, stiffness: 100, damping: 10.5 }),
    centerY: new Spring(540, { mass: 1, stiffness: 100, damping: 10.5 }),
  };
}

export function createWebcamSprings() {
  return {
    opacity: new Spring(1, { mass: 1, stiffness: 180, damping: 20 }),
    slide: new Spring(0, { mass: 1, stiffness: 120, damping: 16 }),
  };
}

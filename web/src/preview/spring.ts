// Damped springs that move the preview's camera, cursor size and webcam overlay.
// A spring carries its own velocity, so a target that changes mid-move bends the
// move instead of restarting it. The export steps the same springs with the same
// constants (the looks file) at the preview's fixed export tick.
import { MOTION, type SpringConstants } from '../project/looks/looks';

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

  /** Semi-implicit Euler: the new velocity moves the value. Nothing is snapped to the target. */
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

const springOf = (initial: number, c: SpringConstants) =>
  new Spring(initial, { mass: c.mass, stiffness: c.stiffness, damping: c.damping });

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
export const CURSOR_MAX_SUBSTEP_S = MOTION.cursorPosition.maxSubstepS;

export const CLICK_PULSE_MS = MOTION.clickPulse.ms;

export class CursorSpring {
  readonly x: Spring;
  readonly y: Spring;
  readonly scale: Spring;
  isClicked = false;
  /** The spring's own clock: the sum of its steps, in seconds. */
  private timeS = 0;
  /** Pulses started since the last step; they are timed from that step. */
  private started = 0;
  /** End times of the running pulses, on the spring's clock. */
  private readonly ends: number[] = [];

  constructor(x = 0, y = 0) {
    this.x = springOf(x, MOTION.cursorPosition);
    this.y = springOf(y, MOTION.cursorPosition);
    this.scale = springOf(1, MOTION.cursorScale);
  }

  setPosition(x: number, y: number): void {
    // A non-finite target would poison the springs for good.
    if (Number.isFinite(x)) this.x.setTarget(x);
    if (Number.isFinite(y)) this.y.setTarget(y);
  }

  /** Moves to a point and rests there, without a swing from where it was. */
  jumpTo(x: number, y: number): void {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    for (const [spring, value] of [[this.x, x], [this.y, y]] as const) {
      spring.current = value;
      spring.target = value;
      spring.velocity = 0;
    }
  }

  /**
   * Swells the cursor. Each pulse ends 180 ms after the step it was started
   * in, on the spring's own clock, so a pulse lasts the same whatever steps the
   * frames take and the export, stepping the same clock, ends it at the same frame.
   */
  triggerClickPulse(): void {
    this.isClicked = true;
    this.scale.setTarget(MOTION.clickPulse.scale);
    this.started += 1;
  }

  update(dt = 1 / 60): CursorSpringState {
    const step = Number.isFinite(dt) && dt > 0 ? dt : 0;
    this.timeS += step;
    for (; this.started > 0; this.started--) this.ends.push(this.timeS + CLICK_PULSE_MS / 1000);
    // A small allowance, so a pulse of 180 ms ends after 11 steps of 1/60 s however the sum rounds.
    while (this.ends.length > 0 && this.ends[0] <= this.timeS + 1e-9) {
      this.ends.shift();
      this.scale.setTarget(1);
      this.isClicked = false;
    }
    const count = Math.ceil(step / CURSOR_MAX_SUBSTEP_S);
    for (let i = 0; i < count; i++) {
      this.x.update(step / count);
      this.y.update(step / count);
    }
    this.scale.update(step);
    const speed = Math.hypot(this.x.velocity, this.y.velocity);
    if (!this.isClicked) {
      const swell = MOTION.speedSwell;
      if (speed > swell.fastPxPerS) this.scale.setTarget(Math.min(swell.maxScale, 1 + speed / swell.pxPerSPerScale));
      else if (speed < swell.slowPxPerS) this.scale.setTarget(1);
    }
    return { x: this.x.current, y: this.y.current, scale: this.scale.current, velocity: speed };
  }
}

/**
 * The camera's springs. Nothing bounds them: coming back from a zoom, the zoom
 * swings a little below 1 before it settles, as every spring of the preview does.
 */
export function createCameraSprings() {
  return {
    zoom: springOf(1, MOTION.cameraZoom),
    centerX: springOf(960, MOTION.cameraCenter),
    centerY: springOf(540, MOTION.cameraCenter),
  };
}

export function createWebcamSprings() {
  return {
    opacity: springOf(1, MOTION.webcamOpacity),
    slide: springOf(0, MOTION.webcamSlide),
  };
}

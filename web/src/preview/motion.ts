// The per-frame camera and cursor step: where the recorded cursor is at the
// clock, whether the user was typing, whether a click is shown, and where the
// camera looks; then the camera and cursor springs move toward that.
import type { Keyframe, TrackingEvent } from '../project/model/types';
import { type Camera, contentRect, type LookConfig, mapRatioY, type Point, taskbarFactor } from './geometry';
import { CursorSpring, type PulseTimer, createCameraSprings } from './spring';
import {
  eventRatios,
  eventTimeMs,
  isClickEvent,
  isClickPress,
  isKeyEvent,
  lowerBound,
  upperBound,
} from './trackingEvents';

export const DEFAULT_KEYFRAME_LENGTH_MS = 4500;
export const DEFAULT_ZOOM = 1.85;
export const DEFAULT_CLICK_DURATION_MS = 480;

export interface MotionState {
  /** The cursor's last known point; forgotten on every scene change. */
  lastPoint: Point | null;
  /** Time of the last click press that pulsed the cursor. */
  lastPulsedPressMs: number | null;
  camera: ReturnType<typeof createCameraSprings>;
  cursor: CursorSpring;
}

export function createMotionState(pulseTimer?: PulseTimer): MotionState {
  return {
    lastPoint: null,
    lastPulsedPressMs: null,
    camera: createCameraSprings(),
    cursor: new CursorSpring(640, 360, pulseTimer),
  };
}

export interface MotionInput {
  clockMs: number;
  /** Seconds since the previous frame. */
  dt: number;
  sceneStartMs: number;
  sceneDurationMs: number;
  /** The current scene has a video player. */
  hasVideo: boolean;
  /** The project's events, sorted by time on the project axis. */
  events: readonly TrackingEvent[];
  keyframes: readonly Keyframe[];
  config: LookConfig;
}

export interface ClickState {
  active: boolean;
  progress: number;
}

export interface CursorTrack {
  point: Point;
  typing: boolean;
  click: ClickState;
  /** Time of the click press shown, when one is. */
  pressMs: number | null;
}

export interface MotionFrame {
  /** The cursor on the un-zoomed canvas. */
  cursor: Point;
  typing: boolean;
  click: ClickState;
  cursorScale: number;
  camera: Camera;
}

const NO_CLICK: ClickState = { active: false, progress: 0 };

/** The cursor point, typing flag and click state at the clock (the pure part of the step). */
export function trackCursor(input: MotionInput, lastPoint: Point | null): CursorTrack {
  const { clockMs: t, events, config } = input;
  const c = contentRect(config);
  const start: Point = lastPoint ?? { x: c.x + c.width / 2, y: c.y + c.height / 2 };
  const lo = lowerBound(events, input.sceneStartMs);
  const hi = lowerBound(events, input.sceneStartMs + input.sceneDurationMs, lo);
  if (!input.hasVideo || hi <= lo) return { point: start, typing: false, click: NO_CLICK, pressMs: null };

  const i = upperBound(events, t, lo, hi) - 1; // lo - 1 when t lies before the first
  const next = i + 1;

  let typing = false;
  for (let j = i; j >= lo && j >= i - 10; j--) {
    if (isKeyEvent(events[j])) {
      typing = t - eventTimeMs(events[j]) < 2200;
      break;
    }
  }
  if (!typing) {
    for (let j = next; j < hi && j <= next + 4; j++) {
      if (isKeyEvent(events[j])) {
        typing = eventTimeMs(events[j]) - t < 600;
        break;
      }
    }
  }

  let prev = -1;
  for (let j = i; j >= lo; j--) if (eventRatios(events[j])) { prev = j; break; }
  let after = -1;
  for (let j = i + 1; j < hi; j++) if (eventRatios(events[j])) { after = j; break; }

  let point = start;
  if (prev >= 0) {
    let ratio = eventRatios(events[prev])!;
    if (after >= 0) {
      const tp = eventTimeMs(events[prev]);
      const tn = eventTimeMs(events[after]);
      if (tp <= tn) {
        const w = Math.min(tn - tp, 100);
        if (!typing && w > 0 && t >= tn - w) {
          const u = Math.min(1, Math.max(0, (t - (tn - w)) / w));
          const to = eventRatios(events[after])!;
          ratio = { x: ratio.x + (to.x - ratio.x) * u, y: ratio.y + (to.y - ratio.y) * u };
        }
        for (let j = i; j >= lo && j >= i - 15; j--) {
          if (isClickEvent(events[j])) {
            const age = t - eventTimeMs(events[j]);
            if (age >= 0 && age < 200) ratio = eventRatios(events[prev])!;
            break;
          }
        }
      }
    }
    const tb = taskbarFactor(config);
    point = { x: c.x + ratio.x * c.width, y: c.y + mapRatioY(ratio.y, tb) * c.height };
  }

  const duration = config.clickEffectDurationMs ? config.clickEffectDurationMs : DEFAULT_CLICK_DURATION_MS;
  let click = NO_CLICK;
  let pressMs: number | null = null;
  for (let j = i; j >= lo && j >= i - 12; j--) {
    if (isClickPress(events[j])) {
      const age = t - eventTimeMs(events[j]);
      if (age <= duration) {
        click = { active: true, progress: age / duration };
        pressMs = eventTimeMs(events[j]);
      }
      break;
    }
  }
  return { point, typing, click, pressMs };
}

export interface CameraTarget {
  zoom: number;
  centerX: number;
  centerY: number;
}

/** Zoom 1 on the content centre, unless a keyframe of the scene applies at the clock. */
export function cameraTarget(input: MotionInput, cursor: Point, typing: boolean): CameraTarget {
  const { clockMs: t, config } = input;
  const c = contentRect(config);
  const sceneEnd = input.sceneStartMs + input.sceneDurationMs;
  for (const kf of input.keyframes) {
    const start = kf.timeMs ?? 0;
    if (start < input.sceneStartMs || start >= sceneEnd) continue;
    const length = kf.durationMs !== undefined && kf.durationMs > 0 ? kf.durationMs : DEFAULT_KEYFRAME_LENGTH_MS;
    if (t < start || t > start + length) continue;
    const zoom = kf.zoomScale ?? kf.zoom ?? DEFAULT_ZOOM;
    if (typeof kf.focalXRatio !== 'number' || typeof kf.focalYRatio !== 'number') {
      return { zoom, centerX: cursor.x, centerY: cursor.y };
    }
    const fx = c.x + kf.focalXRatio * c.width;
    const fy = c.y + mapRatioY(kf.focalYRatio, taskbarFactor(config)) * c.height;
    if (typing) return { zoom, centerX: fx, centerY: fy };
    const dist = Math.hypot(cursor.x - fx, cursor.y - fy);
    const dead = 0.12 * c.width;
    if (dist < dead) return { zoom, centerX: fx, centerY: fy };
    const k = Math.min(1, (dist - dead) / (0.25 * c.width));
    return { zoom, centerX: fx + (cursor.x - fx) * k, centerY: fy + (cursor.y - fy) * k };
  }
  return { zoom: 1, centerX: c.x + c.width / 2, centerY: c.y + c.height / 2 };
}

/** One frame: track the cursor, pulse on a new press, move the cursor and camera springs. */
export function stepMotion(state: MotionState, input: MotionInput): MotionFrame {
  const lo = lowerBound(input.events, input.sceneStartMs);
  const hasEvents = lowerBound(input.events, input.sceneStartMs + input.sceneDurationMs, lo) > lo;
  const track = trackCursor(input, state.lastPoint);
  if (input.hasVideo && hasEvents) state.lastPoint = track.point;
  if (track.pressMs !== null && track.pressMs !== state.lastPulsedPressMs) {
    state.lastPulsedPressMs = track.pressMs;
    state.cursor.triggerClickPulse();
  }

  state.cursor.setPosition(track.point.x, track.point.y);
  const cursorScale = state.cursor.update(input.dt).scale;

  const target = cameraTarget(input, track.point, track.typing);
  const { zoom, centerX, centerY } = state.camera;
  zoom.setTarget(target.zoom);
  centerX.setTarget(target.centerX);
  centerY.setTarget(target.centerY);
  return {
    cursor: track.point,
    typing: track.typing,
    click: track.click,
    cursorScale,
    camera: { zoom: zoom.update(input.dt), centerX: centerX.update(input.dt), centerY: centerY.update(input.dt) },
  };
}

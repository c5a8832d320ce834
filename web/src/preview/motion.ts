// The per-frame camera and cursor step: where the recorded cursor is at the
// clock, whether the user was typing, whether a click is shown, which key
// combination was just pressed, and where the camera looks; then the camera and
// cursor springs move toward that. The export runs the same step natively with
// the same constants (the looks file), pinned to one table of worked values.
import { LOOKS, MOTION } from '../project/looks/looks';
import type { Keyframe, TrackingEvent } from '../project/model/types';
import { type Camera, contentRect, type LookConfig, type Point, type Rect, recordingPoint } from './geometry';
import { CursorSpring, createCameraSprings } from './spring';
import {
  eventRatios,
  eventTimeMs,
  isClickEvent,
  isClickPress,
  isKeyEvent,
  lowerBound,
  pressedShortcut,
  upperBound,
} from '../project/model/trackingEvents';

export const DEFAULT_KEYFRAME_LENGTH_MS = LOOKS.defaults.keyframeDurationMs;
export const DEFAULT_ZOOM = LOOKS.defaults.zoomScale;
export const DEFAULT_CLICK_DURATION_MS = LOOKS.defaults.look.clickEffectDurationMs;
export const KEYSTROKE_SHOW_MS = LOOKS.defaults.keystrokeShowMs;

export interface MotionState {
  /** The cursor's last known point; forgotten on every scene change. */
  lastPoint: Point | null;
  /** Time of the last click press that pulsed the cursor. */
  lastPulsedPressMs: number | null;
  camera: ReturnType<typeof createCameraSprings>;
  cursor: CursorSpring;
}

export function createMotionState(): MotionState {
  return {
    lastPoint: null,
    lastPulsedPressMs: null,
    camera: createCameraSprings(),
    cursor: new CursorSpring(640, 360),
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
  /** Stretches of the project axis without tracked input (imported clips): no cursor, click or pill over them. */
  untracked?: readonly { startMs: number; endMs: number }[];
  config: LookConfig;
  /** Where the recording is drawn on the canvas; the content rectangle when not given. */
  recording?: Rect;
}

export interface ClickState {
  active: boolean;
  progress: number;
}

export interface CursorTrack {
  point: Point;
  /** The scene has tracked input: without it no cursor is drawn. */
  shown: boolean;
  typing: boolean;
  click: ClickState;
  /** Time of the click press shown, when one is. */
  pressMs: number | null;
  /** The key combination pressed last within the pill's time, else null. */
  keystroke: string | null;
}

export interface MotionFrame {
  /** The cursor on the un-zoomed canvas. */
  cursor: Point;
  cursorShown: boolean;
  typing: boolean;
  click: ClickState;
  cursorScale: number;
  camera: Camera;
  keystroke: string | null;
}

const NO_CLICK: ClickState = { active: false, progress: 0 };

function sceneRange(input: MotionInput): [number, number] {
  const lo = lowerBound(input.events, input.sceneStartMs);
  return [lo, lowerBound(input.events, input.sceneStartMs + input.sceneDurationMs, lo)];
}

/** The key combination pressed last at or before t, while it is younger than the pill's time. */
export function keystrokeAt(events: readonly TrackingEvent[], t: number, lo: number, hi: number): string | null {
  for (let j = upperBound(events, t, lo, hi) - 1; j >= lo; j--) {
    if (t - eventTimeMs(events[j]) >= KEYSTROKE_SHOW_MS) break;
    const shortcut = pressedShortcut(events[j]);
    if (shortcut !== null) return shortcut;
  }
  return null;
}

/** The cursor point, typing flag, click state and keystroke at the clock (the pure part of the step). */
export function trackCursor(input: MotionInput, lastPoint: Point | null): CursorTrack {
  const { clockMs: t, events, config } = input;
  const c = contentRect(config);
  const rec = input.recording ?? c;
  const start: Point = lastPoint ?? { x: c.x + c.width / 2, y: c.y + c.height / 2 };
  const [lo, hi] = sceneRange(input);
  const hidden = { point: start, shown: false, typing: false, click: NO_CLICK, pressMs: null, keystroke: null };
  if (!input.hasVideo || hi <= lo) return hidden;
  // The recorded input belongs to the recording: a clip joined onto it has none.
  if (input.untracked?.some((span) => t >= span.startMs && t < span.endMs)) return hidden;

  const i = upperBound(events, t, lo, hi) - 1; // lo - 1 when t lies before the first
  const next = i + 1;
  const typingRule = MOTION.typing;

  let typing = false;
  for (let j = i; j >= lo && j >= i - typingRule.backEvents; j--) {
    if (isKeyEvent(events[j])) {
      typing = t - eventTimeMs(events[j]) < typingRule.backMs;
      break;
    }
  }
  if (!typing) {
    for (let j = next; j < hi && j <= next + typingRule.aheadEvents; j++) {
      if (isKeyEvent(events[j])) {
        typing = eventTimeMs(events[j]) - t < typingRule.aheadMs;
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
        const w = Math.min(tn - tp, MOTION.glideMs);
        if (!typing && w > 0 && t >= tn - w) {
          const u = Math.min(1, Math.max(0, (t - (tn - w)) / w));
          const to = eventRatios(events[after])!;
          ratio = { x: ratio.x + (to.x - ratio.x) * u, y: ratio.y + (to.y - ratio.y) * u };
        }
        for (let j = i; j >= lo && j >= i - MOTION.clickHoldEvents; j--) {
          if (isClickEvent(events[j])) {
            const age = t - eventTimeMs(events[j]);
            if (age >= 0 && age < MOTION.clickHoldMs) ratio = eventRatios(events[prev])!;
            break;
          }
        }
      }
    }
    point = recordingPoint(ratio.x, ratio.y, rec, config);
  }

  const duration = config.clickEffectDurationMs ? config.clickEffectDurationMs : DEFAULT_CLICK_DURATION_MS;
  let click = NO_CLICK;
  let pressMs: number | null = null;
  for (let j = i; j >= lo && j >= i - MOTION.clickEvents; j--) {
    if (isClickPress(events[j])) {
      const age = t - eventTimeMs(events[j]);
      if (age <= duration) {
        click = { active: true, progress: age / duration };
        pressMs = eventTimeMs(events[j]);
      }
      break;
    }
  }
  return { point, shown: true, typing, click, pressMs, keystroke: keystrokeAt(events, t, lo, hi) };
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
  const rec = input.recording ?? c;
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
    const f = recordingPoint(kf.focalXRatio, kf.focalYRatio, rec, config);
    if (typing) return { zoom, centerX: f.x, centerY: f.y };
    const dist = Math.hypot(cursor.x - f.x, cursor.y - f.y);
    const dead = MOTION.follow.deadZone * c.width;
    if (dist < dead) return { zoom, centerX: f.x, centerY: f.y };
    const k = Math.min(1, (dist - dead) / (MOTION.follow.rampWidth * c.width));
    return { zoom, centerX: f.x + (cursor.x - f.x) * k, centerY: f.y + (cursor.y - f.y) * k };
  }
  return { zoom: 1, centerX: c.x + c.width / 2, centerY: c.y + c.height / 2 };
}

/** One frame: track the cursor, pulse on a new press, move the cursor and camera springs. */
export function stepMotion(state: MotionState, input: MotionInput): MotionFrame {
  const track = trackCursor(input, state.lastPoint);
  if (track.shown) state.lastPoint = track.point;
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
    cursorShown: track.shown,
    typing: track.typing,
    click: track.click,
    cursorScale,
    camera: { zoom: zoom.update(input.dt), centerX: centerX.update(input.dt), centerY: centerY.update(input.dt) },
    keystroke: track.keystroke,
  };
}

/**
 * Starts the springs at rest where the first frame's targets are, as an export
 * begins: the camera on its target, the cursor spring on the cursor.
 */
export function settleMotion(state: MotionState, input: MotionInput): void {
  const track = trackCursor(input, state.lastPoint);
  const target = cameraTarget(input, track.point, track.typing);
  const { zoom, centerX, centerY } = state.camera;
  for (const [spring, value] of [[zoom, target.zoom], [centerX, target.centerX], [centerY, target.centerY]] as const) {
    spring.current = value;
    spring.target = value;
    spring.velocity = 0;
  }
  state.cursor.jumpTo(track.point.x, track.point.y);
}

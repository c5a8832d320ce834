// The preview's export clock: the springs stepped at the fixed tick of 1000/60 ms
// from the start of the output, each tick at the source time its output time
// shows (the in point plus the output time plus the cuts before it), sampled at
// each output frame's time. The native export steps its springs the same way,
// so a frame drawn by the preview at an output instant is the exported frame.
import { MOTION } from '../project/looks/looks';
import type { Keyframe, TrackingEvent, WebcamPosition } from '../project/model/types';
import { type LookConfig, recordingRect, webcamBox, withRecordingShape } from './geometry';
import { createMotionState, type MotionFrame, type MotionInput, settleMotion, stepMotion } from './motion';
import { createWebcamSprings } from './spring';
import { placeWebcam, stepWebcamOverlay, type WebcamPlacement, webcamTargets } from './webcamOverlay';

export interface ExportCut {
  startMs: number;
  endMs: number;
}

/**
 * The cuts as the export applies them: clipped to the exported range, their
 * ends snapped to the output's frame grid, sorted and merged.
 */
export function exportCuts(cuts: readonly ExportCut[], inMs: number, outMs: number, fps: number): ExportCut[] {
  const f = 1000 / Math.max(1, fps);
  const snap = (x: number) => Math.round(Math.round(x / f) * f);
  const kept: ExportCut[] = [];
  for (const cut of cuts) {
    let s = cut.startMs;
    let e = cut.endMs;
    if (s >= e || e <= inMs) continue;
    if (outMs > inMs) {
      if (s >= outMs) continue;
      e = Math.min(e, outMs);
    }
    s = Math.max(s, inMs);
    if (s >= e) continue;
    const snapped = { startMs: snap(s), endMs: snap(e) };
    if (snapped.startMs < snapped.endMs) kept.push(snapped);
  }
  kept.sort((a, b) => a.startMs - b.startMs);
  const merged: ExportCut[] = [];
  for (const cut of kept) {
    const last = merged[merged.length - 1];
    if (last && cut.startMs <= last.endMs) last.endMs = Math.max(last.endMs, cut.endMs);
    else merged.push({ ...cut });
  }
  return merged;
}

/** The source time an output time shows: cuts (sorted, merged) are skipped. */
export function sourceTimeAt(outputMs: number, inMs: number, cuts: readonly ExportCut[]): number {
  let t = inMs + outputMs;
  for (const cut of cuts) {
    if (cut.startMs <= t) t += cut.endMs - cut.startMs;
    else break;
  }
  return t;
}

export interface ExportClockProject {
  events: readonly TrackingEvent[];
  keyframes: readonly Keyframe[];
  config: LookConfig;
  /** The exported scene's length; keyframes and events outside it do not count. */
  sceneDurationMs: number;
  /** The recording's size in pixels (its proportions place it in the card). */
  videoWidth: number;
  videoHeight: number;
  webcamPosition: WebcamPosition;
}

export interface ExportFrameState extends MotionFrame {
  /** The source time of the tick the frame shows. */
  sourceMs: number;
  webcam: WebcamPlacement;
}

export class ExportClock {
  private readonly motion = createMotionState();
  private readonly webcamSprings = createWebcamSprings();
  private tick = 0;
  private last: ExportFrameState | null = null;

  private readonly project: ExportClockProject;

  constructor(
    project: ExportClockProject,
    private readonly inMs: number,
    private readonly cuts: readonly ExportCut[],
  ) {
    // The card takes the recording's shape, as the preview draws it.
    this.project = { ...project, config: withRecordingShape(project.config, project.videoWidth, project.videoHeight) };
  }

  private input(sourceMs: number, dt: number): MotionInput {
    const { project } = this;
    return {
      clockMs: sourceMs,
      dt,
      sceneStartMs: 0,
      sceneDurationMs: project.sceneDurationMs,
      hasVideo: true,
      events: project.events,
      keyframes: project.keyframes,
      config: project.config,
      recording: recordingRect(project.config, project.videoWidth, project.videoHeight),
    };
  }

  /** The frame at an output time; times must not go back. */
  frameAt(outputMs: number): ExportFrameState {
    const tickMs = MOTION.exportTickMs;
    const { config } = this.project;
    const box = webcamBox(config, this.project.webcamPosition);
    while (this.tick * tickMs <= outputMs + 1e-6 || this.last === null) {
      const sourceMs = sourceTimeAt(this.tick * tickMs, this.inMs, this.cuts);
      let webcam: WebcamPlacement;
      let frame: MotionFrame;
      if (this.tick === 0) {
        // The output starts at rest: springs on their first targets.
        settleMotion(this.motion, this.input(sourceMs, 0));
        frame = stepMotion(this.motion, this.input(sourceMs, 0));
        const target = webcamTargets(frame.camera, box, false);
        for (const [spring, value] of [[this.webcamSprings.opacity, target.opacity], [this.webcamSprings.slide, target.slide]] as const) {
          spring.current = value;
          spring.target = value;
          spring.velocity = 0;
        }
        webcam = placeWebcam(box, target.opacity, target.slide, false, config, sourceMs);
      } else {
        frame = stepMotion(this.motion, this.input(sourceMs, tickMs / 1000));
        webcam = stepWebcamOverlay(this.webcamSprings, box, frame.camera, false, config, sourceMs);
      }
      this.last = { ...frame, sourceMs, webcam };
      this.tick += 1;
    }
    return this.last;
  }
}

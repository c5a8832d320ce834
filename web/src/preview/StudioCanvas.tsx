// The editor's live preview: a 1920 x 1080 composition on a canvas whose
// backing store holds the pixels shown, fed by hidden media players and driven
// by one playback clock. It draws only when something changed.
import { memo, type MutableRefObject, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';

import { onWindowEvent, dispatchWindowEvent } from '../api/windowEvents';
import type { Cut, Keyframe, PreviewConfig, Scene, TrackingEvent, WebcamPosition } from '../project/model/types';
import { fitCanvas } from './canvasSize';
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './geometry';
import { onCachedImageLoad } from './imageCache';
import { afterPictureShown, watchVideoFrames } from './mediaFrames';
import { MediaRegistry, PreviewMedia } from './PreviewMedia';
import { PictureRelay } from './pictureRelay';
import { PlaybackClock } from './playback';
import { publishPreviewTime, publishSeekSettled } from './previewClock';
import { PreviewRenderer } from './previewRenderer';
import { useShownScenes } from './shownScenes';
import { useCanvasPointer } from './useCanvasPointer';
import { usePreviewLoop } from './usePreviewLoop';
import { watchVideoTrouble } from './videoTrouble';

export interface StudioCanvasProps {
  /** The project's scenes in play order; they play end to end on one time axis. */
  scenes: Scene[];
  /** Zoom keyframes on the project axis. */
  keyframes: Keyframe[];
  /** The project's input events, sorted by `timestamp_ms` on the project axis. */
  trackingEvents: TrackingEvent[];
  /** Playback wanted. */
  isPlaying: boolean;
  /** A seek request in ms; none when there is none. The editor clears it after the seek settles. */
  seekTimeMs: number | null | undefined;
  /** The look settings. */
  config: PreviewConfig | Partial<PreviewConfig>;
  /** Cut regions on the project axis, skipped while playing. */
  cuts: Cut[];
  /** A range being previewed before a cut is confirmed; playback stops at its end. */
  previewCutRange: { startMs: number; endMs: number } | null | undefined;
  /** The export's out point on the project axis: playback stops there. None plays to the end. */
  playEndMs?: number | null;
  /** The keystroke pill's text. */
  activeShortcut: string;
  /** The webcam video's URL; none when the session has no webcam. */
  webcamSrc: string | null | undefined;
  /** The clock and the total length, in seconds: at most every 100 ms while playing, and at the end. */
  onTimeUpdate: (currentSecs: number, totalSecs: number) => void;
  /** A press on the recording: the focal point under it, ratios 0..1 of the recording. */
  onAddKeyframeAtPosition: (focalX: number, focalY: number) => void;
  /** The webcam overlay was dragged to a new position (ratios of the free room in the content). */
  onWebcamMove: (position: WebcamPosition) => void;
  /** Playback stopped by itself (end, range end): always false. */
  onPlayStateChange: (playing: boolean) => void;
  /** A scene's video could no longer be read while open (its file changed or was damaged); `openAgain` loads the files again. */
  onVideoTrouble?: (videoSrc: string, openAgain: () => void) => void;
}

/** A seek whose video never reports "seeked" is taken as done after this long. */
const SEEK_SETTLE_LIMIT_MS = 1000;

const TOOLTIP = 'Drag webcam to reposition • Click on video to add Zoom Keyframe';

function useStable<T>(create: () => T): T {
  const [value] = useState(create);
  return value;
}

/** Sizes the canvas to the room of its box, now and on every resize; asks for a frame after each change. */
function useCanvasSize(
  boxRef: MutableRefObject<HTMLDivElement | null>,
  canvasRef: MutableRefObject<HTMLCanvasElement | null>,
  redraw: () => void,
): void {
  useLayoutEffect(() => {
    const box = boxRef.current;
    const canvas = canvasRef.current;
    if (!box || !canvas) return undefined;
    const apply = () => {
      const style = getComputedStyle(box);
      const roomWidth = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const roomHeight = box.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const size = fitCanvas(roomWidth, roomHeight, window.devicePixelRatio);
      if (!size) return;
      canvas.style.width = `${size.cssWidth}px`;
      canvas.style.height = `${size.cssHeight}px`;
      // Setting the size clears the store, so only a real change sets it.
      if (canvas.width !== size.width || canvas.height !== size.height) {
        canvas.width = size.width;
        canvas.height = size.height;
        redraw();
      }
    };
    apply();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(apply);
    observer.observe(box);
    return () => observer.disconnect();
  }, [boxRef, canvasRef, redraw]);
}

// Rendered again only when a property changes: the editor's other state (a
// save, the answer to a seek) leaves the preview as it was.
export const StudioCanvas = memo(function StudioCanvas(props: StudioCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const boxRef = useRef<HTMLDivElement | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const scenes = props.scenes ?? [];

  const registry = useStable(() => new MediaRegistry());
  const renderer = useStable(() => new PreviewRenderer(props.config?.webcamPosition));
  const clock = useStable(
    () =>
      new PlaybackClock(registry, {
        onTimeUpdate: (current, total) => propsRef.current.onTimeUpdate?.(current, total),
        onPlayStateChange: (flag) => propsRef.current.onPlayStateChange?.(flag),
        onPlayerTime: (timeMs) => {
          publishPreviewTime(clock.clockMs, clock.playing);
          dispatchWindowEvent('player-time-update', { timeMs });
        },
        onSceneChange: () => renderer.forgetCursor(),
        warn: (message, reason) => console.warn(message, reason),
      }),
  );
  useEffect(() => () => renderer.dispose(), [renderer]);
  const redrawRef = useRef<() => void>(() => {});
  const relay = useStable(() => new PictureRelay(() => redrawRef.current()));
  useEffect(() => () => relay.dispose(), [relay]);
  const redraw = usePreviewLoop({ canvasRef, propsRef, clock, renderer, registry, relay });
  redrawRef.current = redraw;
  /** The current scene's still picture goes to the relay, so that playing starts from a converted one. */
  const offerStill = () => {
    const video = clock.currentSceneId ? registry.videos.get(clock.currentSceneId) : undefined;
    if (video && video.readyState >= 2) relay.offer(video, video.currentTime);
  };
  /** Playback wanted or not; a stop drops the pictures converted while playing. */
  const setPlaying = (playing: boolean) => {
    if (!playing) relay.drop();
    clock.setPlaying(playing, propsRef.current.scenes ?? []);
    if (!playing) offerStill();
    redraw();
  };
  useCanvasSize(boxRef, canvasRef, redraw);
  // The players follow the scenes, except a new video still loading beside the shown one.
  const shownScenes = useShownScenes(scenes, registry, clock);

  const sceneSignature = useMemo(
    () => JSON.stringify([shownScenes.map((s) => [s.id, s.videoSrc, s.audioSrc]), props.webcamSrc ?? '']),
    [shownScenes, props.webcamSrc],
  );
  const reloadPlayers = () => {
    registry.reloadAll();
    relay.drop();
    clock.currentSceneId = null; // the next frame positions the reloaded players
    redraw();
  };
  useEffect(() => {
    if (scenes.length === 0) return;
    console.log('[StudioCanvas] Loading recorded scenes:', scenes.length);
    reloadPlayers();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sceneSignature]);

  // Each player's new pictures ask for a frame; the scene videos' pictures go to the relay, while
  // playing and also while paused: the picture a reloaded video first presents is the one the next
  // play starts from, and an offer made when it loaded may have come before the picture could be read.
  useEffect(() => {
    const scenePlayers = [...registry.videos.values()].map((video) => {
      const stop = watchVideoFrames(video, (presented) => {
        if (presented && (clock.playing || video.paused)) relay.offer(video, presented.mediaTime);
        redraw();
      });
      // Any move of the video's time (a seek, a skipped cut) makes the converted pictures the wrong ones;
      // the picture it lands on is converted while paused, ready for the next play.
      const moved = () => relay.drop();
      const landed = () => {
        if (!video.paused || video.readyState < 2) return;
        relay.offer(video, video.currentTime);
      };
      video.addEventListener('seeking', moved);
      video.addEventListener('seeked', landed);
      video.addEventListener('loadeddata', landed);
      // A player loaded beside the shown one before it was swapped in has landed already.
      landed();
      const stopTrouble = watchVideoTrouble(video, (trouble) => {
        console.warn(`[StudioCanvas] The scene video can no longer be read (${trouble}):`, video.currentSrc || video.src);
        propsRef.current.onPlayStateChange(false);
        propsRef.current.onVideoTrouble?.(video.currentSrc || video.src, reloadPlayers);
      });
      return () => {
        stop();
        stopTrouble();
        video.removeEventListener('seeking', moved);
        video.removeEventListener('seeked', landed);
        video.removeEventListener('loadeddata', landed);
      };
    });
    // The relay's workers start, and the still picture is converted, once the first scene's picture is on
    // the screen: on a busy processor they would otherwise hold the first frame of a just opened session back.
    const release = () => {
      relay.release();
      relay.warm();
      offerStill();
    };
    const first = registry.videos.values().next().value as HTMLVideoElement | undefined;
    if (first) {
      relay.hold();
      scenePlayers.push(afterPictureShown(first, release));
    } else {
      relay.release();
    }
    const webcam = registry.webcamElement ? [watchVideoFrames(registry.webcamElement, redraw)] : [];
    const stops = [...scenePlayers, ...webcam];
    return () => stops.forEach((stop) => stop());
  }, [registry, clock, relay, redraw, sceneSignature]);

  useEffect(() => onCachedImageLoad(redraw), [redraw]);

  // Whatever the frame is drawn from asks for one when it changes. The cuts and
  // a previewed range only steer playback, whose frames follow each other
  // anyway: a paused frame drawn for a cut or an undo would repeat the last.
  useEffect(redraw, [redraw, props.config, props.keyframes, props.trackingEvents, props.activeShortcut, props.scenes]);

  useEffect(() => {
    setPlaying(props.isPlaying);
  }, [clock, redraw, props.isPlaying]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const at = props.seekTimeMs;
    if (typeof at !== 'number' || !Number.isFinite(at)) return;
    const current = propsRef.current.scenes ?? [];
    relay.drop();
    clock.seek(at, current);
    redraw();
    const video = clock.currentSceneId ? registry.videos.get(clock.currentSceneId) : undefined;
    let done = false;
    const settle = () => {
      if (done) return;
      done = true;
      publishSeekSettled(at);
    };
    // A video without media never reports "seeked"; the seek counts as settled soon after.
    const waitMs = video && video.readyState > 0 ? SEEK_SETTLE_LIMIT_MS : 50;
    const timer = setTimeout(settle, waitMs);
    video?.addEventListener('seeked', settle, { once: true });
    return () => {
      clearTimeout(timer);
      video?.removeEventListener('seeked', settle);
    };
  }, [clock, registry, relay, redraw, props.seekTimeMs]);

  useEffect(
    () =>
      onWindowEvent('studio-play-request', (detail) => setPlaying(detail?.playing === true)),
    [clock, redraw], // eslint-disable-line react-hooks/exhaustive-deps
  );

  useEffect(
    () =>
      onWindowEvent('studio-scrub-time', (detail) => {
        relay.drop();
        clock.scrub(detail?.timeMs ?? 0, propsRef.current.scenes ?? []);
        redraw();
      }),
    [clock, relay, redraw],
  );

  const position = props.config?.webcamPosition;
  useEffect(() => {
    if (position && !renderer.dragging) renderer.livePosition = { x: position.x, y: position.y };
    redraw();
  }, [renderer, redraw, position?.x, position?.y]); // eslint-disable-line react-hooks/exhaustive-deps

  const pointer = useCanvasPointer(canvasRef, renderer, {
    config: props.config ?? {},
    onAddKeyframeAtPosition: props.onAddKeyframeAtPosition,
    onWebcamMove: props.onWebcamMove,
    onDragMove: redraw,
  });

  return (
    <div ref={boxRef} className="relative flex h-full w-full min-h-0 items-center justify-center overflow-hidden bg-[#0a0a0f] p-6">
      <canvas
        ref={canvasRef}
        width={CANVAS_WIDTH}
        height={CANVAS_HEIGHT}
        title={TOOLTIP}
        data-testid="studio-canvas"
        className="block max-h-full max-w-full rounded-2xl"
        style={{ cursor: 'pointer' }}
        onMouseDown={pointer.onMouseDown}
        onMouseMove={pointer.onMouseMove}
      />
      <PreviewMedia
        registry={registry}
        scenes={shownScenes}
        webcamSrc={props.webcamSrc}
        onVideoEnded={(sceneId) => clock.videoEnded(sceneId, propsRef.current.scenes ?? [])}
      />
    </div>
  );
});

// A scene whose video changes while the editor is open (the mixed video made
// after its recording was opened replaces the raw one) keeps its loaded player
// in the preview until the new one has its first picture where the playhead
// is, and while nothing plays: a play started meanwhile runs on the old player,
// and neither it nor the picture waits for the new video to load. The document
// names the new video at once; only the preview's players swap later.
import { useEffect, useLayoutEffect, useMemo, useReducer, useRef } from 'react';

import type { Scene } from '../project/model/types';
import { dropPreparedVideo, prepareVideo } from '../project/session/earlyVideos';
import type { MediaRegistry } from './PreviewMedia';
import { type PlaybackClock, SAME_TIME_S } from './playback';
import { sceneAt } from './sceneAxis';

const HAVE_METADATA = 1;
const HAVE_CURRENT_DATA = 2;
/** A new video still without its picture this long after it was asked for is swapped in as it is (once paused). */
const HOLD_LIMIT_MS = 5000;
/** Events can be missed (a player that was paused already); the swap looks again this often. */
const RECHECK_MS = 250;

interface Swap {
  to: string;
  ready: boolean;
  stop(): void;
}

/**
 * Loads `to` for the scene beside its shown player, at the playhead, and calls
 * `ready` once it shows its picture there while the clock is paused (or it
 * failed, or HOLD_LIMIT_MS passed).
 */
function startSwap(
  sceneId: string,
  to: string,
  registry: MediaRegistry,
  clock: PlaybackClock,
  scenes: () => readonly Scene[],
  ready: () => void,
): Swap {
  const video = prepareVideo(to);
  const since = performance.now();
  // Where the scene's video stands: the clock's time when it is the current scene, else the old player's.
  const playhead = () => {
    const at = sceneAt(scenes(), clock.clockMs);
    if (at && at.scene.id === sceneId) return Math.max(0, (clock.clockMs - at.startMs) / 1000);
    return registry.videos.get(sceneId)?.currentTime ?? 0;
  };
  const swap: Swap = { to, ready: false, stop: () => {} };
  const check = () => {
    if (swap.ready || clock.playing) return;
    const failed = video.error !== null || !video.hasAttribute('src');
    if (!failed && performance.now() - since < HOLD_LIMIT_MS) {
      if (video.readyState < HAVE_METADATA || video.seeking) return;
      const at = playhead();
      if (Math.abs(video.currentTime - at) > SAME_TIME_S) {
        video.currentTime = at;
        return;
      }
      if (video.readyState < HAVE_CURRENT_DATA) return;
    }
    swap.ready = true;
    ready();
  };
  // Before its metadata the time set is where the video starts loading; a player there already is not sent there again.
  const start = playhead();
  if (Math.abs(video.currentTime - start) > SAME_TIME_S) video.currentTime = start;
  const old = registry.videos.get(sceneId);
  const own = ['loadedmetadata', 'loadeddata', 'seeked', 'error', 'emptied'];
  const theirs = ['pause', 'seeked'];
  for (const type of own) video.addEventListener(type, check);
  for (const type of theirs) old?.addEventListener(type, check);
  const timer = setInterval(check, RECHECK_MS);
  // A player the open started already may stand there loaded.
  check();
  swap.stop = () => {
    clearInterval(timer);
    for (const type of own) video.removeEventListener(type, check);
    for (const type of theirs) old?.removeEventListener(type, check);
    dropPreparedVideo(to, video);
  };
  return swap;
}

/**
 * The scenes as the preview's players play them: `scenes` with the video of
 * each scene whose new video is not ready yet held at the one it shows.
 */
export function useShownScenes(scenes: Scene[], registry: MediaRegistry, clock: PlaybackClock): Scene[] {
  // The address each scene's player plays, as last placed.
  const shown = useRef(new Map<string, string>());
  const swaps = useRef(new Map<string, Swap>());
  const scenesRef = useRef(scenes);
  scenesRef.current = scenes;
  const [version, swapped] = useReducer((n: number) => n + 1, 0);

  const held = useMemo(
    () =>
      scenes.map((scene) => {
        const to = scene.videoSrc ?? '';
        const from = shown.current.get(scene.id);
        if (!from || !to || from === to) return scene;
        const swap = swaps.current.get(scene.id);
        if (swap?.to === to && swap.ready) return scene;
        // Nothing loaded to keep showing (a seek may leave a loaded one without its picture for a moment):
        // the new video is placed at once.
        const player = registry.videos.get(scene.id);
        if (swap?.to !== to && (!player || player.error || player.readyState < HAVE_METADATA)) return scene;
        return { ...scene, videoSrc: from };
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [scenes, registry, version],
  );

  useLayoutEffect(() => {
    shown.current = new Map(held.map((scene) => [scene.id, scene.videoSrc ?? '']));
  }, [held]);

  useEffect(() => {
    const wanted = new Map<string, string>();
    scenes.forEach((scene, i) => {
      if (held[i] !== scene) wanted.set(scene.id, scene.videoSrc ?? '');
    });
    for (const [id, swap] of swaps.current) {
      if (wanted.get(id) === swap.to) continue;
      swap.stop();
      swaps.current.delete(id);
    }
    for (const [id, to] of wanted) {
      if (!swaps.current.has(id)) swaps.current.set(id, startSwap(id, to, registry, clock, () => scenesRef.current, swapped));
    }
  }, [scenes, held, registry, clock]);

  useEffect(
    () => () => {
      for (const swap of swaps.current.values()) swap.stop();
      swaps.current.clear();
    },
    [],
  );

  return held;
}

// The hidden media players of the preview: a video per scene, an audio player
// per scene with a separate sound track, and the webcam. They are never shown
// themselves; every frame is drawn from them onto the preview canvas.
import { type CSSProperties, useLayoutEffect, useRef } from 'react';

import type { Scene } from '../project/model/types';
import { sceneVideoElement, takePreloadedVideo } from '../project/session/earlyVideos';
import type { MediaAdapter, SceneMedia } from './playback';

// With units, so that the players placed by hand take it as it stands too.
const HIDDEN: CSSProperties = {
  position: 'fixed',
  left: '0px',
  top: '0px',
  width: '1px',
  height: '1px',
  opacity: 0,
  pointerEvents: 'none',
};

/** The players by scene id, filled by the elements' refs. */
export class MediaRegistry implements MediaAdapter {
  readonly videos = new Map<string, HTMLVideoElement>();
  readonly audios = new Map<string, HTMLAudioElement>();
  webcamElement: HTMLVideoElement | null = null;
  /** Scene players that began loading their source as they were placed: the reload of the scenes they came with skips them. */
  private readonly fresh = new WeakSet<HTMLVideoElement>();

  scene(sceneId: string): SceneMedia {
    return { video: this.videos.get(sceneId) ?? null, audio: this.audios.get(sceneId) ?? null };
  }

  webcam(): HTMLVideoElement | null {
    return this.webcamElement;
  }

  /** A scene player placed loading its source already. */
  placed(sceneId: string, video: HTMLVideoElement): void {
    this.videos.set(sceneId, video);
    this.fresh.add(video);
  }

  /** Every player loads its source again (one placed with the new scenes is loading it already). */
  reloadAll(): void {
    for (const v of this.videos.values()) {
      if (this.fresh.delete(v)) continue;
      v.load();
    }
    for (const a of this.audios.values()) a.load();
    this.webcamElement?.load();
  }
}

function register<T>(map: Map<string, T>, id: string) {
  return (el: T | null) => {
    if (el) map.set(id, el);
    else map.delete(id);
  };
}

interface SceneVideoProps {
  registry: MediaRegistry;
  sceneId: string;
  src: string;
  onEnded: (sceneId: string) => void;
}

/**
 * A scene's player for its current source: the one the opening project
 * started for that address when there is one (its loading is under way or
 * done), a new one otherwise.
 */
function SceneVideo({ registry, sceneId, src, onEnded }: SceneVideoProps) {
  const holder = useRef<HTMLSpanElement>(null);
  // Kept while the source stays, so that placing it again reuses it.
  const player = useRef<{ src: string; video: HTMLVideoElement } | null>(null);
  const ended = useRef(onEnded);
  ended.current = onEnded;

  useLayoutEffect(() => {
    if (player.current?.src !== src) player.current = { src, video: (src && takePreloadedVideo(src)) || sceneVideoElement() };
    const { video } = player.current;
    Object.assign(video.style, HIDDEN);
    video.dataset.sceneId = sceneId;
    if (src && !video.hasAttribute('src')) video.src = src;
    const end = () => ended.current(sceneId);
    video.addEventListener('ended', end);
    holder.current?.append(video);
    registry.placed(sceneId, video);
    return () => {
      video.removeEventListener('ended', end);
      video.remove();
      if (registry.videos.get(sceneId) === video) registry.videos.delete(sceneId);
    };
  }, [registry, sceneId, src]);

  return <span ref={holder} />;
}

interface PreviewMediaProps {
  registry: MediaRegistry;
  scenes: readonly Scene[];
  webcamSrc: string | null | undefined;
  onVideoEnded: (sceneId: string) => void;
}

export function PreviewMedia({ registry, scenes, webcamSrc, onVideoEnded }: PreviewMediaProps) {
  return (
    <div aria-hidden="true">
      {scenes.map((scene) => (
        <SceneVideo key={`v-${scene.id}`} registry={registry} sceneId={scene.id} src={scene.videoSrc ?? ''} onEnded={onVideoEnded} />
      ))}
      {scenes
        .filter((scene) => scene.audioSrc)
        .map((scene) => (
          <audio
            key={`a-${scene.id}`}
            ref={register(registry.audios, scene.id)}
            src={scene.audioSrc}
            preload="auto"
            // The mixed session video already carries this sound.
            muted={(scene.videoSrc ?? '').includes('muxed_screen.mp4')}
            style={HIDDEN}
          />
        ))}
      {webcamSrc ? (
        <video
          ref={(el) => {
            registry.webcamElement = el;
          }}
          src={webcamSrc}
          loop
          muted
          playsInline
          crossOrigin="anonymous"
          style={HIDDEN}
        />
      ) : null}
    </div>
  );
}

// The hidden media players of the preview: a video per scene, an audio player
// per scene with a separate sound track, and the webcam. They are never shown
// themselves; every frame is drawn from them onto the preview canvas.
import type { CSSProperties } from 'react';

import type { Scene } from '../project/model/types';
import type { MediaAdapter, SceneMedia } from './playback';

const HIDDEN: CSSProperties = {
  position: 'fixed',
  left: 0,
  top: 0,
  width: 1,
  height: 1,
  opacity: 0,
  pointerEvents: 'none',
};

/** The players by scene id, filled by the elements' refs. */
export class MediaRegistry implements MediaAdapter {
  readonly videos = new Map<string, HTMLVideoElement>();
  readonly audios = new Map<string, HTMLAudioElement>();
  webcamElement: HTMLVideoElement | null = null;

  scene(sceneId: string): SceneMedia {
    return { video: this.videos.get(sceneId) ?? null, audio: this.audios.get(sceneId) ?? null };
  }

  webcam(): HTMLVideoElement | null {
    return this.webcamElement;
  }

  /** Every player loads its source again. */
  reloadAll(): void {
    for (const v of this.videos.values()) v.load();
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
        <video
          key={`v-${scene.id}`}
          ref={register(registry.videos, scene.id)}
          src={scene.videoSrc || undefined}
          data-scene-id={scene.id}
          preload="auto"
          crossOrigin="anonymous"
          playsInline
          style={HIDDEN}
          onEnded={() => onVideoEnded(scene.id)}
        />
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

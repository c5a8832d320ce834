// The scene videos of a project being opened, started while the rest of it
// (an eight-hour session's events take a couple of seconds) is still read:
// a video's own loading, to its first picture, takes over half a second more
// once the preview asks for it. The same goes for a scene's new video (the
// mixed one made after its recording was opened), loaded at the playhead
// while the preview still shows the old one. The preview takes up the player
// made for its scene's exact address; players never taken are dropped with
// the next open.

const started = new Map<string, HTMLVideoElement>();

function release(video: HTMLVideoElement): void {
  video.removeAttribute('src');
  video.load();
}

/** The attributes every scene player of the preview has, whoever made it. */
export function sceneVideoElement(): HTMLVideoElement {
  const video = document.createElement('video');
  video.preload = 'auto';
  video.crossOrigin = 'anonymous';
  video.playsInline = true;
  return video;
}

/**
 * Starts loading the videos at `srcs` (asset addresses); the players started
 * for an earlier open and never taken are dropped. An empty list drops them.
 */
export function preloadVideos(srcs: readonly string[]): void {
  const wanted = new Set(srcs.filter((src) => src !== ''));
  for (const [src, video] of started) {
    if (wanted.has(src)) continue;
    started.delete(src);
    release(video);
  }
  if (typeof document === 'undefined') return;
  for (const src of wanted) {
    if (started.has(src)) continue;
    const video = sceneVideoElement();
    video.src = src;
    started.set(src, video);
  }
}

/** Starts loading the video at `src` beside the others, unless it is started already; the player, not handed over. */
export function prepareVideo(src: string): HTMLVideoElement {
  let video = started.get(src);
  if (!video) {
    video = sceneVideoElement();
    video.src = src;
    started.set(src, video);
  }
  return video;
}

/** Drops the player started for `src` unless it was handed over. */
export function dropPreparedVideo(src: string, video: HTMLVideoElement): void {
  if (started.get(src) !== video) return;
  started.delete(src);
  release(video);
}

/** The player started for `src`, handed over once; null when none was. */
export function takePreloadedVideo(src: string): HTMLVideoElement | null {
  const video = started.get(src);
  if (!video) return null;
  started.delete(src);
  return video;
}

// New pictures from a hidden player: each frame the player presents
// (requestVideoFrameCallback), and the events after which its picture changed
// (its size known, data loaded, a seek done, playback started, a new size).
// The preview draws on these instead of on every animation frame.

/** What a presented picture tells (the part used here). */
export interface PresentedPicture {
  mediaTime: number;
}

type FrameCallbackVideo = HTMLVideoElement & {
  requestVideoFrameCallback?: (callback: (now: number, metadata: PresentedPicture) => void) => number;
  cancelVideoFrameCallback?: (handle: number) => void;
};

const PICTURE_EVENTS = ['loadedmetadata', 'loadeddata', 'seeked', 'playing', 'resize', 'emptied'] as const;

/**
 * Calls `onPicture` whenever the player's picture may have changed, with what
 * the player says of a picture it presented; returns the function that stops.
 */
export function watchVideoFrames(video: HTMLVideoElement, onPicture: (presented?: PresentedPicture) => void): () => void {
  const v = video as FrameCallbackVideo;
  let handle: number | null = null;
  let stopped = false;
  const arm = () => {
    if (stopped || typeof v.requestVideoFrameCallback !== 'function') return;
    handle = v.requestVideoFrameCallback((_now, metadata) => {
      handle = null;
      onPicture(metadata);
      arm();
    });
  };
  const onEvent = () => onPicture();
  for (const name of PICTURE_EVENTS) video.addEventListener(name, onEvent);
  arm();
  return () => {
    stopped = true;
    for (const name of PICTURE_EVENTS) video.removeEventListener(name, onEvent);
    if (handle !== null && typeof v.cancelVideoFrameCallback === 'function') v.cancelVideoFrameCallback(handle);
    handle = null;
  };
}

/**
 * Calls `then` once `video` has a picture and two animation frames have come
 * since: the page's frame that draws the picture has then reached the screen.
 * Returns the function that cancels.
 */
export function afterPictureShown(video: HTMLVideoElement, then: () => void): () => void {
  let frame: number | null = null;
  let cancelled = false;
  const nextFrames = (left: number) => {
    frame = requestAnimationFrame(() => {
      frame = null;
      if (cancelled) return;
      if (left > 1) nextFrames(left - 1);
      else then();
    });
  };
  const loaded = () => nextFrames(2);
  if (video.readyState >= 2) loaded();
  else video.addEventListener('loadeddata', loaded, { once: true });
  return () => {
    cancelled = true;
    video.removeEventListener('loadeddata', loaded);
    if (frame !== null) cancelAnimationFrame(frame);
  };
}

// A scene's video whose file is cut short, replaced or damaged while it is
// open stops without a word: the player either fails ('error') or waits for
// data that never comes ('stalled' while it wants to play and has nothing
// ahead of its picture). Only a player that had read its file counts: one
// that never could is told about when the project opens.

export type VideoTrouble = 'failed' | 'starved';

// HTMLMediaElement's ready states.
const HAVE_METADATA = 1;
const HAVE_FUTURE_DATA = 3;

/** What is watched of a player. */
export type TroubleSource = Pick<HTMLVideoElement, 'readyState' | 'paused' | 'error' | 'addEventListener' | 'removeEventListener'>;

/** Calls `onTrouble` once when the player runs into trouble; a new load may call it again. Returns the stop. */
export function watchVideoTrouble(video: TroubleSource, onTrouble: (trouble: VideoTrouble) => void): () => void {
  let readable = video.readyState >= HAVE_METADATA;
  let told = false;
  const tell = (trouble: VideoTrouble) => {
    if (!readable || told) return;
    told = true;
    onTrouble(trouble);
  };
  const onLoadStart = () => {
    readable = false;
    told = false;
  };
  const onMetadata = () => {
    readable = true;
  };
  const onError = () => {
    if (video.error) tell('failed');
  };
  const onStalled = () => {
    if (!video.paused && video.readyState < HAVE_FUTURE_DATA) tell('starved');
  };
  video.addEventListener('loadstart', onLoadStart);
  video.addEventListener('loadedmetadata', onMetadata);
  video.addEventListener('error', onError);
  video.addEventListener('stalled', onStalled);
  return () => {
    video.removeEventListener('loadstart', onLoadStart);
    video.removeEventListener('loadedmetadata', onMetadata);
    video.removeEventListener('error', onError);
    video.removeEventListener('stalled', onStalled);
  };
}

// A session video that is missing, cut off (no index: a recording killed by an
// older build) or damaged opens without a picture: the page says so rather
// than showing an empty preview as if all were well. The same holds for one
// whose file is cut short or replaced while it is open: the preview would
// stop on its last picture without a word.
import { mediaPath } from '../model/mediaSrc';
import type { EditorDeps } from '../state/deps';

export const UNREADABLE_VIDEO_TOAST = 'unreadable-video';
export const CHANGED_VIDEO_TOAST = 'changed-video';

export function unreadableVideoMessage(videoPath: string): string {
  return `The video of this session cannot be read; it may be incomplete or damaged: ${videoPath}`;
}

/** Probes each video (asset addresses or plain paths) and tells about the first that cannot be read. */
export async function warnAboutUnreadableVideos(
  deps: Pick<EditorDeps, 'getVideoDuration' | 'notify'>,
  videoSources: string[],
): Promise<void> {
  for (const source of videoSources) {
    const path = mediaPath(source);
    if (!path) continue;
    const secs = await deps.getVideoDuration(path).catch(() => 0);
    if (!(secs > 0)) {
      deps.notify.error(unreadableVideoMessage(path), { id: UNREADABLE_VIDEO_TOAST });
      return;
    }
  }
}

export function changedVideoMessage(videoPath: string): string {
  return `The recording's file changed or was damaged while it was open, so it cannot play on: ${videoPath}`;
}

/** Tells that a video open in the preview could no longer be read, and offers to open it again. */
export function tellChangedVideo(notify: EditorDeps['notify'], videoSource: string, openAgain: () => void): void {
  const path = mediaPath(videoSource) || videoSource;
  notify.error(changedVideoMessage(path), {
    id: CHANGED_VIDEO_TOAST,
    action: {
      label: 'Open Again',
      onClick: () => {
        notify.dismiss(CHANGED_VIDEO_TOAST);
        openAgain();
      },
    },
  });
}

import { describe, expect, it, vi } from 'vitest';

import { CHANGED_VIDEO_TOAST, tellChangedVideo } from './unreadableVideo';

describe('tellChangedVideo', () => {
  it('says which file changed and offers to open it again', () => {
    const notify = { success: vi.fn(), error: vi.fn(), warning: vi.fn(), loading: vi.fn(), dismiss: vi.fn() };
    const openAgain = vi.fn();
    tellChangedVideo(notify, 'asset://localhost/%2Fhome%2Fu%2FVideos%2FTavlet%2FS%201%2Fmuxed_screen.mp4?t=5', openAgain);
    expect(notify.error).toHaveBeenCalledTimes(1);
    const [message, options] = notify.error.mock.calls[0];
    expect(message).toBe(
      "The recording's file changed or was damaged while it was open, so it cannot play on: /home/u/Videos/Tavlet/S 1/muxed_screen.mp4",
    );
    expect(options.id).toBe(CHANGED_VIDEO_TOAST);
    expect(options.action.label).toBe('Open Again');
    options.action.onClick();
    expect(notify.dismiss).toHaveBeenCalledWith(CHANGED_VIDEO_TOAST);
    expect(openAgain).toHaveBeenCalledTimes(1);
  });
});

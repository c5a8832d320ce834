// Dragging the playhead. The preview hears every position at once through
// "studio-scrub-time"; the editor's seek follows at most once per frame.
import { useCallback, useState } from 'react';
import type { PointerEvent as ReactPointerEvent, RefObject } from 'react';
import { dispatchWindowEvent } from '../api/windowEvents';
import { followPointer, holdGrabbingCursor } from './pageDrag';
import { clamp, timeAtContentX } from './timeMapping';
import type { TimelineLive } from './types';

export function useScrub(
  contentRef: RefObject<HTMLDivElement>,
  live: { readonly current: TimelineLive },
  scrubbingRef: { current: boolean },
  show: (editedMs: number) => void,
) {
  const [isScrubbing, setIsScrubbing] = useState(false);

  /**
   * The recording time under a page x; 0 before the track content exists.
   * The content's own box is the axis, wherever the area has scrolled it.
   */
  const timeAtPointer = useCallback(
    (clientX: number) => {
      const content = contentRef.current;
      if (!content) return 0;
      const rect = content.getBoundingClientRect();
      return timeAtContentX(clientX - rect.left, content.offsetWidth || rect.width || 1, live.current.map);
    },
    [contentRef, live],
  );

  const startScrub = useCallback(
    (event: ReactPointerEvent) => {
      if (event.button !== 0 && event.button !== 2) return;
      event.preventDefault();
      const timeAt = (clientX: number) => clamp(timeAtPointer(clientX), 0, live.current.map.totalRecordingMs);
      const place = (t: number) => {
        show(live.current.map.toEdited(t));
        dispatchWindowEvent('studio-scrub-time', { timeMs: t });
      };
      scrubbingRef.current = true;
      setIsScrubbing(true);
      const restoreCursor = holdGrabbingCursor();

      const { props } = live.current;
      let newest = timeAt(event.clientX);
      if (props.isPlaying) props.onPlayPauseToggle();
      place(newest);
      props.onSeek(newest);

      let frame: number | null = null;
      followPointer(event, {
        move: (_dx, _dy, move) => {
          newest = timeAt(move.clientX);
          place(newest);
          frame ??= requestAnimationFrame(() => {
            frame = null;
            live.current.props.onSeek(newest);
          });
        },
        end: (release) => {
          if (frame !== null) cancelAnimationFrame(frame);
          scrubbingRef.current = false;
          setIsScrubbing(false);
          restoreCursor();
          live.current.props.onSeek(release.type === 'pointercancel' ? newest : timeAt(release.clientX));
        },
      });
    },
    [live, scrubbingRef, show, timeAtPointer],
  );

  return { isScrubbing, startScrub, timeAtPointer };
}

// Dragging the playhead. The preview hears every position at once through
// "studio-scrub-time"; the editor's seek follows at most once per frame.
import { useCallback, useState } from 'react';
import type { PointerEvent as ReactPointerEvent, RefObject } from 'react';
import { dispatchWindowEvent } from '../api/windowEvents';
import { followPointer, holdGrabbingCursor } from './pageDrag';
import { clamp, timeAtContentX } from './timeMapping';
import type { TimelineLive } from './types';

export function useScrub(
  areaRef: RefObject<HTMLDivElement>,
  contentRef: RefObject<HTMLDivElement>,
  live: { readonly current: TimelineLive },
  scrubbingRef: { current: boolean },
  show: (editedMs: number) => void,
) {
  const [isScrubbing, setIsScrubbing] = useState(false);

  /**
   * The recording time under a page x; 0 before the track area exists. The
   * content's own width is the axis: handles and labels that stick out past
   * its end widen the scrollable area but not the axis.
   */
  const timeAtPointer = useCallback(
    (clientX: number) => {
      const area = areaRef.current;
      if (!area) return 0;
      const rect = area.getBoundingClientRect();
      const x = clientX - rect.left + area.scrollLeft;
      const width = contentRef.current?.offsetWidth || area.scrollWidth || rect.width || 1;
      return timeAtContentX(x, width, live.current.map);
    },
    [areaRef, contentRef, live],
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

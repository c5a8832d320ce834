// The playhead and the time readout are written straight into their elements,
// so that playback and scrubbing move them without re-rendering the tracks.
import { useCallback, useEffect, useRef } from 'react';
import type { RefObject } from 'react';
import { onWindowEvent } from '../api/windowEvents';
import { formatTimecode } from './ruler';
import { clamp } from './timeMapping';
import type { TimelineLive } from './types';
import { rowsView } from './trackView';
import { followScrollLeft } from './zoom';

export function usePlayhead(
  areaRef: RefObject<HTMLDivElement>,
  live: { readonly current: TimelineLive },
  scrubbingRef: { readonly current: boolean },
  /** Receives the preview's clock, recording ms, as it reports it. */
  clockRef: { current: number },
) {
  const playheadRef = useRef<HTMLDivElement>(null);
  const readoutRef = useRef<HTMLSpanElement>(null);

  /**
   * Playhead at one edited time, the readout showing another (or the same).
   * The readout counts from the in point, as the export's time does, and
   * never shows a time past the export's end.
   */
  const show = useCallback(
    (playheadEditedMs: number, readoutEditedMs: number = playheadEditedMs) => {
      const { map, props } = live.current;
      const edited = map.editedDurationMs;
      const inEditedMs = map.toEdited(props.trimRange?.inTimeMs ?? 0);
      // The readout stays within the export: a playhead past the out point reads as its end.
      const outEditedMs = Math.max(inEditedMs, map.toEdited(Math.min(props.trimRange?.outTimeMs ?? Infinity, map.totalRecordingMs)));
      if (playheadRef.current) playheadRef.current.style.left = `${clamp(playheadEditedMs / edited, 0, 1) * 100}%`;
      if (readoutRef.current) readoutRef.current.textContent = formatTimecode(clamp(readoutEditedMs, inEditedMs, outEditedMs) - inEditedMs);
    },
    [live],
  );

  // The preview's playback position; a dragged playhead is not pulled back.
  useEffect(
    () =>
      onWindowEvent('player-time-update', (detail) => {
        if (scrubbingRef.current) return;
        const { map, props } = live.current;
        clockRef.current = Number(detail?.timeMs) || 0;
        const d = map.toEdited(clockRef.current);
        show(clamp(d, 0, map.editedDurationMs), d);
        const area = areaRef.current;
        if (props.isPlaying && area) {
          const { scrollWidth, viewWidth } = rowsView(area);
          area.scrollLeft = followScrollLeft(d, map.editedDurationMs, scrollWidth, viewWidth);
        }
      }),
    [areaRef, clockRef, live, scrubbingRef, show],
  );

  return { playheadRef, readoutRef, show };
}

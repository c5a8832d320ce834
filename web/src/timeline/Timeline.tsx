// The editor's lower pane: the project on one axis of edited time (the scenes
// one after the other, every cut removed). It keeps no project data of its
// own; see TimelineProps for what it is given and how it reports changes.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { dispatchWindowEvent } from '../api/windowEvents';
import { EditingGroup } from './EditingGroup';
import { Navigator } from './Navigator';
import { rulerStepMs } from './ruler';
import { clamp, contentWidthPxOf, createTimeMap, pxPerMsOf } from './timeMapping';
import { TimelineToolbar } from './TimelineToolbar';
import { TrackArea } from './TrackArea';
import { rowsView } from './trackView';
import { effectiveTrimRange } from './trim';
import { exportedLengthMs, playStartMs } from '../project/model/exportedRange';
import type { TimelineLive, TimelineProps } from './types';
import { useEditing } from './useEditing';
import { useLatest } from './useLatest';
import { usePlayhead } from './usePlayhead';
import { useScrub } from './useScrub';
import { useSmartTrim } from './useSmartTrim';
import type { KeyTargets } from './useTimelineKeys';
import { useTimelineKeys } from './useTimelineKeys';
import { zoomCentreScrollLeft, zoomIn, zoomOut } from './zoom';

export type { TimelineProps } from './types';

/** Play from the in point when pressed this close to the out point. */
const RESTART_WITHIN_MS = 150;
/** The rows' width where the area has none to measure (a page not laid out). */
const ASSUMED_VIEWPORT_PX = 1000;

// Rendered again only when a property changes: the editor's other state (a
// save, the preview's answer to a seek) leaves the timeline as it was.
export const Timeline = memo(function Timeline(props: TimelineProps) {
  const { cuts, durationSecs, isPlaying, keyframes } = props;
  const map = useMemo(() => createTimeMap(cuts, durationSecs), [cuts, durationSecs]);
  const [zoomLevel, setZoomLevel] = useState(1);
  // Unknown until the area is laid out: the rows are made once, at the width
  // they show at, rather than first at a guess and then all over again.
  const [measuredWidth, setMeasuredWidth] = useState<number | null>(null);
  const viewportWidth = measuredWidth ?? ASSUMED_VIEWPORT_PX;
  const rowsShown = measuredWidth !== null;
  const [audioRowMuted, setAudioRowMuted] = useState(false);
  const areaRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  const scrubbingRef = useRef(false);

  const contentWidth = Math.max(viewportWidth, contentWidthPxOf(map.editedDurationMs, zoomLevel));
  const pxPerMs = pxPerMsOf(viewportWidth, map.editedDurationMs, zoomLevel);
  const positionMs = clamp(props.currentTimeMs, 0, map.totalRecordingMs);
  const clockRef = useRef(positionMs);
  const live = useLatest<TimelineLive>({
    props,
    map,
    pxPerMs,
    positionMs,
    aimMs: () => (props.isPlaying ? clamp(clockRef.current, 0, map.totalRecordingMs) : positionMs),
  });

  const { playheadRef, readoutRef, show } = usePlayhead(areaRef, live, scrubbingRef, clockRef);
  const { isScrubbing, startScrub, timeAtPointer } = useScrub(contentRef, live, scrubbingRef, show);
  const { selection, selectedKeyframeId, actions } = useEditing(live);
  const { isTrimming, runTrimSilence } = useSmartTrim(live);
  const trim = useMemo(() => effectiveTrimRange(props.trimRange, map.editedDurationMs), [props.trimRange, map]);
  const exportedDurationMs = useMemo(
    () => exportedLengthMs({ inTimeMs: trim.inTimeMs, outTimeMs: Math.min(trim.outTimeMs, map.totalRecordingMs) }, cuts),
    [trim, map, cuts],
  );

  const toggleAudioRow = useCallback(() => setAudioRowMuted((m) => !m), []);
  const zoomActions = useMemo(
    () => ({ zoomIn: () => setZoomLevel(zoomIn), zoomOut: () => setZoomLevel(zoomOut), reset: () => setZoomLevel(1) }),
    [],
  );

  const togglePlay = useCallback(() => {
    const { props: p, map: m, positionMs: position } = live.current;
    // Play starts inside what the export holds: from the in point when the
    // playhead stands outside the trim range or at its end, past a cut.
    const range = effectiveTrimRange(p.trimRange, m.editedDurationMs);
    const from = playStartMs(
      position,
      { inTimeMs: range.inTimeMs, outTimeMs: Math.min(range.outTimeMs, m.totalRecordingMs) },
      p.cuts,
      RESTART_WITHIN_MS,
    );
    if (!p.isPlaying && from !== position) p.onSeek(from);
    // Where nothing has to move first, the preview's players start (or stop) at once,
    // without waiting for the editor to render the new state.
    else dispatchWindowEvent('studio-play-request', { playing: !p.isPlaying });
    p.onPlayPauseToggle();
  }, [live]);

  useTimelineKeys(
    useLatest<KeyTargets>({
      selectionPending: actions.hasSelection,
      keyframeSelected: () => actions.findSelected() !== undefined,
      run(action) {
        if (action === 'togglePlay') togglePlay();
        else if (action === 'undo') live.current.props.onUndo?.();
        else if (action === 'redo') live.current.props.onRedo?.();
        else if (action === 'confirmCut') {
          actions.confirmSelection();
          actions.clearSelection();
        } else if (action === 'openCut') actions.openSelection();
        else if (action === 'deleteKeyframe') {
          const kf = actions.findSelected();
          if (kf) actions.deleteKeyframe(kf.id);
        } else actions.selectKeyframe(null);
      },
    }),
  );

  // A selection ends with the timeline, and with it any range it previewed.
  useEffect(() => () => live.current.props.onClearPreview(), [live]);

  // The view width, measured now and on every resize.
  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const measure = () => {
      const { viewWidth } = rowsView(area);
      setMeasuredWidth((known) => (viewWidth > 0 ? viewWidth : (known ?? ASSUMED_VIEWPORT_PX)));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(area);
    return () => observer.disconnect();
  }, []);

  // While paused the editor's position places the playhead; while playing the preview's reports do.
  useLayoutEffect(() => {
    if (!isPlaying && !isScrubbing) show(map.toEdited(positionMs));
  }, [positionMs, map, zoomLevel, isPlaying, isScrubbing, show, rowsShown]);

  // After a zoom change, centre the view on the current position.
  const zoomSeen = useRef(zoomLevel);
  useEffect(() => {
    if (zoomSeen.current === zoomLevel) return;
    zoomSeen.current = zoomLevel;
    const frame = requestAnimationFrame(() => {
      const area = areaRef.current;
      if (!area) return;
      const { map: m, positionMs: position } = live.current;
      area.scrollLeft = zoomCentreScrollLeft(m.toEdited(position), zoomLevel, rowsView(area).viewWidth);
    });
    return () => cancelAnimationFrame(frame);
  }, [zoomLevel, live]);

  const confirmFromButton = () => {
    try {
      actions.confirmSelection();
    } catch (error) {
      window.alert(`Error in Confirm Cut: ${error}`);
      return;
    }
    actions.clearSelection();
  };

  return (
    <div className="flex h-full min-h-0 flex-col overflow-hidden bg-surface text-text-primary">
      <TimelineToolbar
        isPlaying={isPlaying}
        readoutRef={readoutRef}
        exportedDurationMs={exportedDurationMs}
        onTogglePlay={togglePlay}
        zoomLevel={zoomLevel}
        onZoomIn={zoomActions.zoomIn}
        onZoomOut={zoomActions.zoomOut}
        onZoomReset={zoomActions.reset}
        previewSplitRatio={props.previewSplitRatio ?? 58}
        onPreviewSplitRatioChange={props.onPreviewSplitRatioChange}
        aspectRatio={props.aspectRatio}
        onAspectRatioChange={props.onAspectRatioChange}
        editingLayout={`${selectedKeyframeId !== null && keyframes.some((kf) => kf.id === selectedKeyframeId)}|${selection !== null}|${isTrimming}`}
        editing={(compact) => (
          <EditingGroup
            compact={compact}
            selectedKeyframe={keyframes.find((kf) => kf.id === selectedKeyframeId)}
            onZoomSlideStart={actions.startZoomSlide}
            onZoomChange={actions.setSelectedZoom}
            onDeleteKeyframe={actions.deleteKeyframe}
            onCloseKeyframe={() => actions.selectKeyframe(null)}
            selectionPending={selection !== null}
            onConfirmCut={confirmFromButton}
            onPreviewCut={actions.previewSelection}
            onCancelCut={actions.clearSelection}
            onSplitCut={actions.openSelection}
            onSmartZoom={actions.addZoomKeyframe}
            onUndo={props.onUndo}
            canUndo={props.canUndo ?? true}
            onRedo={props.onRedo}
            canRedo={props.canRedo ?? false}
            isTrimming={isTrimming}
            onTrimSilence={runTrimSilence}
          />
        )}
      />
      <TrackArea
        areaRef={areaRef}
        contentRef={contentRef}
        playheadRef={playheadRef}
        contentWidth={contentWidth}
        viewportWidth={viewportWidth}
        rowsShown={rowsShown}
        stepMs={rulerStepMs(pxPerMs * 1000)}
        map={map}
        scenes={props.scenes}
        keyframes={keyframes}
        cuts={cuts}
        trim={trim}
        selection={selection}
        selectedKeyframeId={selectedKeyframeId}
        audioRowMuted={audioRowMuted}
        onToggleAudioRow={toggleAudioRow}
        editing={actions}
        isScrubbing={isScrubbing}
        startScrub={startScrub}
        timeAtPointer={timeAtPointer}
      />
      <Navigator areaRef={areaRef} contentWidth={contentWidth} viewportWidth={viewportWidth} />
    </div>
  );
});

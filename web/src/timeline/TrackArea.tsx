// The track rows beside their header column, both inside one scrolling track
// area: the column stays at its left edge and scrolls vertically with the
// rows, by wheel, keys or focus alike. The rows are laid out on the
// edited-time axis; nothing in them draws past its end.
import { useRef } from 'react';
import type { PointerEvent as ReactPointerEvent, RefObject } from 'react';
import type { Cut, Keyframe, Scene, TrimRange } from '../project/model/types';
import { CutOverlay } from './CutOverlay';
import type { CutSelection } from './cuts';
import { KeyframeTrack } from './KeyframeTrack';
import { HoverLine, Playhead } from './Playhead';
import { formatTimecode } from './ruler';
import { Ruler } from './Ruler';
import { SceneTracks } from './SceneTracks';
import type { TimeMap } from './timeMapping';
import { TrackHeaders } from './TrackHeaders';
import type { EditingActions } from './useEditing';
import { useShownRange } from './useShownRange';
import { WaveformTrack } from './WaveformTrack';

export interface TrackAreaProps {
  areaRef: RefObject<HTMLDivElement>;
  contentRef: RefObject<HTMLDivElement>;
  playheadRef: RefObject<HTMLDivElement>;
  contentWidth: number;
  viewportWidth: number;
  /** False until the area's width is known: the rows are then left out. */
  rowsShown: boolean;
  stepMs: number;
  map: TimeMap;
  scenes: Scene[];
  keyframes: Keyframe[];
  cuts: Cut[];
  trim: TrimRange;
  selection: CutSelection | null;
  selectedKeyframeId: number | null;
  audioRowMuted: boolean;
  onToggleAudioRow(): void;
  editing: EditingActions;
  isScrubbing: boolean;
  startScrub(event: ReactPointerEvent): void;
  timeAtPointer(clientX: number): number;
}

/** How far the hover line's label reaches beside it. */
const HOVER_LABEL_REACH_PX = 64;

export function TrackArea(p: TrackAreaProps) {
  const headerRef = useRef<HTMLDivElement>(null);
  const hoverRef = useRef<HTMLDivElement>(null);
  const [fromPx, toPx] = useShownRange(p.areaRef, p.viewportWidth);

  const showHover = (event: ReactPointerEvent) => {
    const content = p.contentRef.current;
    const line = hoverRef.current;
    if (!content || !line) return;
    if (p.isScrubbing || headerRef.current?.contains(event.target as Node)) {
      line.style.display = 'none';
      return;
    }
    const x = event.clientX - content.getBoundingClientRect().left;
    line.style.display = 'block';
    line.style.left = `${x}px`;
    // Near the end the label stands left of the line, inside the clip.
    line.dataset.side = x > p.contentWidth - HOVER_LABEL_REACH_PX ? 'before' : 'after';
    line.firstElementChild!.textContent = formatTimecode(p.timeAtPointer(event.clientX));
  };
  const hideHover = () => {
    if (hoverRef.current) hoverRef.current.style.display = 'none';
  };

  return (
    <div
      ref={p.areaRef}
      data-testid="track-area"
      onPointerDown={p.startScrub}
      onPointerMove={showHover}
      onPointerLeave={hideHover}
      className="custom-scrollbar relative min-h-0 flex-1 overflow-auto bg-surface"
    >
      <div className="flex min-h-full w-max">
        <TrackHeaders
          ref={headerRef}
          hasWebcam={p.scenes.some((s) => !!s.webcamSrc)}
          keyframeCount={p.keyframes.length}
          audioRowMuted={p.audioRowMuted}
          onToggleAudioRow={p.onToggleAudioRow}
        />
        {/* Its own stacking context: the layers' order below stays inside the tracks. */}
        <div ref={p.contentRef} data-testid="track-content" className="relative isolate overflow-x-clip" style={{ width: p.contentWidth }}>
          {p.rowsShown && (
            <>
              <Ruler editedDurationMs={p.map.editedDurationMs} stepMs={p.stepMs} contentWidth={p.contentWidth} fromPx={fromPx} toPx={toPx} />
              <SceneTracks scenes={p.scenes} map={p.map} contentWidth={p.contentWidth} fromPx={fromPx} toPx={toPx} />
              <KeyframeTrack
                keyframes={p.keyframes}
                map={p.map}
                selectedId={p.selectedKeyframeId}
                contentWidth={p.contentWidth}
                fromPx={fromPx}
                toPx={toPx}
                onPressBlock={p.editing.pressKeyframe}
                onPressHandle={p.editing.pressKeyframeHandle}
                onDelete={p.editing.deleteKeyframe}
              />
              <WaveformTrack
                areaRef={p.areaRef}
                map={p.map}
                scenes={p.scenes}
                contentWidth={p.contentWidth}
                viewportWidth={p.viewportWidth}
                muted={p.audioRowMuted}
              />
              <CutOverlay
                cuts={p.cuts}
                map={p.map}
                contentWidth={p.contentWidth}
                fromPx={fromPx}
                toPx={toPx}
                selection={p.selection}
                trim={p.trim}
                onRestoreCut={p.editing.restoreCut}
                onPressSelectionHandle={p.editing.pressSelectionHandle}
                onPressTrimHandle={p.editing.pressTrimHandle}
              />
              <HoverLine ref={hoverRef} />
              <Playhead ref={p.playheadRef} />
            </>
          )}
        </div>
      </div>
    </div>
  );
}

// Cut, trim and keyframe editing: the view state it needs and the actions the
// toolbar, the tracks and the shortcuts share.
import { useMemo, useRef, useState } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import type { Keyframe } from '../project/model/types';
import { confirmCut, dragSelectionEnd, dragSelectionStart, openCutSelection, restoreCut, selectionBounds } from './cuts';
import type { CutSelection } from './cuts';
import { GestureReports } from './gesture';
import { addZoomKeyframe, movedKeyframe, replaceKeyframe, resizedFromLeft, resizedFromRight, withZoom, withoutKeyframe } from './keyframes';
import { followPointer } from './pageDrag';
import { draggedTrimIn, draggedTrimOut, effectiveTrimRange } from './trim';
import type { TimelineLive } from './types';

export type Side = 'start' | 'end';

export function useEditing(live: { readonly current: TimelineLive }) {
  const [selection, setSelectionState] = useState<CutSelection | null>(null);
  const [selectedKeyframeId, setSelectedKeyframeId] = useState<number | null>(null);
  // Mirrors for key presses that follow each other before a render.
  const selectionRef = useRef<CutSelection | null>(null);
  const selectedRef = useRef<number | null>(null);
  selectedRef.current = selectedKeyframeId;

  const actions = useMemo(() => {
    const gesture = new GestureReports(() => live.current.props);
    const setSelection = (next: CutSelection | null | ((s: CutSelection | null) => CutSelection | null)) => {
      const before = selectionRef.current;
      selectionRef.current = typeof next === 'function' ? next(selectionRef.current) : next;
      setSelectionState(selectionRef.current);
      // A previewed range belongs to its selection: whatever ends the selection ends the preview.
      if (before !== null && selectionRef.current === null) live.current.props.onClearPreview();
    };
    const msOf = (dx: number) => dx / live.current.pxPerMs;
    const selectKeyframe = (id: number | null) => {
      selectedRef.current = id;
      setSelectedKeyframeId(id);
    };
    const findSelected = (): Keyframe | undefined =>
      live.current.props.keyframes.find((kf) => kf.id === selectedRef.current);

    /** Starts a drag whose every step is computed from the state at the press. */
    const drag = (event: ReactPointerEvent, step: (dx: number, dy: number) => void) => {
      event.stopPropagation();
      gesture.begin();
      followPointer(event, { move: step, end: () => gesture.end() });
    };

    return {
      openSelection() {
        const { map } = live.current;
        setSelection(openCutSelection(live.current.aimMs(), map.totalRecordingMs));
      },
      /** Adds the selection as a manual cut; an empty one adds nothing. */
      confirmSelection() {
        const current = selectionRef.current;
        if (!current) return;
        const next = confirmCut(live.current.props.cuts, current);
        if (next) live.current.props.onCutsChange(next);
      },
      clearSelection: () => setSelection(null),
      previewSelection() {
        const current = selectionRef.current;
        if (!current) return;
        const { startMs, endMs } = selectionBounds(current);
        if (endMs > startMs) live.current.props.onPreviewCut(startMs, endMs);
      },
      pressSelectionHandle(event: ReactPointerEvent, side: Side) {
        event.stopPropagation();
        const start = selectionRef.current;
        if (!start) return;
        const { map } = live.current;
        const pressEdited = map.toEdited(side === 'start' ? start.startMs : start.endMs);
        followPointer(event, {
          move: (dx) =>
            setSelection((s) => {
              if (!s) return s; // cleared meanwhile: stays cleared
              return side === 'start'
                ? { ...s, startMs: dragSelectionStart(s, pressEdited, msOf(dx), map) }
                : { ...s, endMs: dragSelectionEnd(s, pressEdited, msOf(dx), map) };
            }),
        });
      },
      restoreCut(id: string) {
        live.current.props.onCutsChange(restoreCut(live.current.props.cuts, id));
      },
      pressTrimHandle(event: ReactPointerEvent, side: Side) {
        const { props, map } = live.current;
        const start = effectiveTrimRange(props.trimRange, map.editedDurationMs);
        drag(event, (dx) => {
          const range = side === 'start' ? draggedTrimIn(start, msOf(dx)) : draggedTrimOut(start, msOf(dx), map.totalRecordingMs);
          gesture.report((o) => live.current.props.onTrimChange(range, o));
        });
      },
      pressKeyframe(event: ReactPointerEvent, kf: Keyframe) {
        selectKeyframe(kf.id);
        const list = live.current.props.keyframes;
        const total = live.current.map.totalRecordingMs;
        drag(event, (dx, dy) => {
          const next = replaceKeyframe(list, movedKeyframe(kf, msOf(dx), -dy, total));
          gesture.report((o) => live.current.props.onKeyframesChange(next, o));
        });
      },
      pressKeyframeHandle(event: ReactPointerEvent, kf: Keyframe, side: Side) {
        const list = live.current.props.keyframes;
        const total = live.current.map.totalRecordingMs;
        drag(event, (dx) => {
          const changed = side === 'start' ? resizedFromLeft(kf, msOf(dx)) : resizedFromRight(kf, msOf(dx), total);
          gesture.report((o) => live.current.props.onKeyframesChange(replaceKeyframe(list, changed), o));
        });
      },
      /** The zoom slider: a pointer drag on it is one gesture, a key press one change. */
      startZoomSlide() {
        gesture.begin();
        followPointer({ clientX: 0, clientY: 0 }, { move: () => undefined, end: () => gesture.end() });
      },
      setSelectedZoom(zoomScale: number) {
        const id = selectedRef.current;
        if (id === null) return;
        gesture.report((o) => live.current.props.onKeyframesChange(withZoom(live.current.props.keyframes, id, zoomScale), o));
      },
      addZoomKeyframe() {
        const { props } = live.current;
        const { keyframes, added } = addZoomKeyframe(props.keyframes, live.current.aimMs());
        props.onKeyframesChange(keyframes);
        selectKeyframe(added.id);
      },
      deleteKeyframe(id: number) {
        live.current.props.onKeyframesChange(withoutKeyframe(live.current.props.keyframes, id));
        if (selectedRef.current === id) selectKeyframe(null);
      },
      selectKeyframe,
      findSelected,
      hasSelection: () => selectionRef.current !== null,
    };
  }, [live]);

  return { selection, selectedKeyframeId, actions };
}

export type EditingActions = ReturnType<typeof useEditing>['actions'];

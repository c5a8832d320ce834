// The bar under the tracks that shows and moves the visible part of the axis.
import { memo, useEffect, useRef, useState } from 'react';
import type { MouseEvent, PointerEvent as ReactPointerEvent, RefObject } from 'react';
import { followPointer, holdGrabbingCursor } from './pageDrag';
import { rowsView } from './trackView';
import { navigatorDragScrollLeft, navigatorJumpScrollLeft, navigatorView } from './zoom';
import type { NavigatorView } from './zoom';

export interface NavigatorProps {
  areaRef: RefObject<HTMLDivElement>;
  /** Width of the track content, and of the view onto it. */
  contentWidth: number;
  viewportWidth: number;
}

export const Navigator = memo(function Navigator({ areaRef, contentWidth, viewportWidth }: NavigatorProps) {
  const [scrollLeft, setScrollLeft] = useState(0);
  const barRef = useRef<HTMLDivElement>(null);
  const draggedRef = useRef(false);

  // Only the scroll position is read off the page, in its own events: reading
  // the content's width after an edit would force a layout of the changed page.
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const update = () => setScrollLeft(area.scrollLeft);
    update();
    area.addEventListener('scroll', update, { passive: true });
    return () => area.removeEventListener('scroll', update);
  }, [areaRef]);
  // A view past the end of content that just became shorter shows at its end.
  const view: NavigatorView = navigatorView(scrollLeft, contentWidth, viewportWidth);

  const pressThumb = (event: ReactPointerEvent) => {
    const area = areaRef.current;
    const bar = barRef.current;
    if (!area || !bar) return;
    const start = area.scrollLeft;
    const barWidth = bar.getBoundingClientRect().width;
    draggedRef.current = false;
    const restoreCursor = holdGrabbingCursor();
    followPointer(event, {
      move: (dx) => {
        if (dx !== 0) draggedRef.current = true;
        const { scrollWidth, viewWidth } = rowsView(area);
        area.scrollLeft = navigatorDragScrollLeft(start, dx, barWidth, scrollWidth, viewWidth);
      },
      end: restoreCursor,
    });
  };

  const clickBar = (event: MouseEvent) => {
    const area = areaRef.current;
    const bar = barRef.current;
    if (!area || !bar || draggedRef.current) {
      draggedRef.current = false;
      return;
    }
    const rect = bar.getBoundingClientRect();
    const { scrollWidth, viewWidth } = rowsView(area);
    const left = navigatorJumpScrollLeft(event.clientX - rect.left, rect.width, scrollWidth, viewWidth);
    area.scrollTo({ left, behavior: 'smooth' });
  };

  return (
    <div className="flex h-6 shrink-0 items-center gap-2 border-t border-hairline bg-surface-50 px-2">
      <span className="text-[9px] font-bold tracking-widest text-text-muted">NAVIGATOR</span>
      <div
        ref={barRef}
        title="Click to jump or drag handle to pan timeline"
        onClick={clickBar}
        className="relative h-2.5 flex-1 cursor-pointer rounded-full bg-surface-200"
      >
        <div
          onPointerDown={pressThumb}
          style={{ left: `${view.leftRatio * 100}%`, width: `${Math.max(4, view.widthRatio * 100)}%` }}
          className="absolute inset-y-0 cursor-grab rounded-full bg-violet-400/60 hover:bg-violet-400/80"
        />
      </div>
      <span className="w-8 text-right font-mono text-[9px] text-text-muted">
        {Math.round((view.leftRatio + view.widthRatio / 2) * 100)}%
      </span>
    </div>
  );
});

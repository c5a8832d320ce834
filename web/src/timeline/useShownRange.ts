import { useEffect, useState } from 'react';
import type { RefObject } from 'react';

/** The view and one view's width either side, in steps of a view. */
export function shownRange(scrollLeft: number, viewportWidth: number): [number, number] {
  const step = Math.max(1, viewportWidth);
  const index = Math.floor(Math.max(0, scrollLeft) / step);
  return [(index - 1) * step, (index + 2) * step];
}

/**
 * The content range worth making elements in (the view and a view's width
 * either side), changed only when the scroll crosses a view's width, so
 * scrolling within it renders nothing. The rows make only what stands in it:
 * an hour holds thousands of marks, ticks and cut markers, each laid out
 * again on every edit.
 */
export function useShownRange(areaRef: RefObject<HTMLDivElement>, viewportWidth: number): [number, number] {
  const step = Math.max(1, viewportWidth);
  const [scrollLeft, setScrollLeft] = useState(0);
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return undefined;
    const update = () => setScrollLeft(Math.floor(Math.max(0, area.scrollLeft) / step) * step);
    update();
    area.addEventListener('scroll', update, { passive: true });
    return () => area.removeEventListener('scroll', update);
  }, [areaRef, step]);
  return shownRange(scrollLeft, viewportWidth);
}

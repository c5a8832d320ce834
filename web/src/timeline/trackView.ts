// The track area scrolls the header column and the rows as one element, so
// that they can never stand apart. The column stays at the area's left edge;
// the rows' view and scroll extent are the area's less the column.

/** Width of the header column, in px. */
export const HEADER_COLUMN_PX = 56;

export interface RowsView {
  /** Width of the scrolled rows (the content and whatever sticks out past it). */
  scrollWidth: number;
  /** Width of the rows' part of the view. */
  viewWidth: number;
}

export function rowsView(area: HTMLElement): RowsView {
  return {
    scrollWidth: Math.max(0, area.scrollWidth - HEADER_COLUMN_PX),
    viewWidth: Math.max(0, area.clientWidth - HEADER_COLUMN_PX),
  };
}

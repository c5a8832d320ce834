// The camera bubble's outline and ring, shared by the bubble and its ring so
// that both have the same shape.

export const DEFAULT_BUBBLE_SIZE = 110;

/** CSS border radius of the (square) bubble in the given shape. */
export function bubbleRadius(shape: string | undefined): string {
  if (shape === 'circle') return '50%';
  if (shape === 'squircle') return '28%';
  return '16px';
}

/** The ring's width in pixels: 4 when none (or 0) is set. */
export function ringWidth(width: number | undefined | null): number {
  return width ? width : 4;
}

/** The ring's colour: white when none is set. */
export function ringColor(color: string | undefined | null): string {
  return color ? color : '#ffffff';
}

// The editor stores the webcam overlay's place as ratios of the free room
// inside the content rectangle: 0 puts the tile against the content's left (or
// top) edge, 1 against its right (or bottom) edge. The native export places
// its tile the same way (top-left = padding + ratio x (output - 2 x padding -
// tile)), so the ratios carry over unchanged; what must not reach it is a value
// outside 0..1 or a non-number, which the native reader refuses or misplaces.

export const DEFAULT_WEBCAM_POSITION = Object.freeze({ x: 0.88, y: 0.85 });

function ratio(value: unknown, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(1, Math.max(0, value));
}

export function webcamPositionForExport(position: unknown): { x: number; y: number } {
  const p = position !== null && typeof position === 'object' ? (position as Record<string, unknown>) : {};
  return { x: ratio(p.x, DEFAULT_WEBCAM_POSITION.x), y: ratio(p.y, DEFAULT_WEBCAM_POSITION.y) };
}

// The preview draws the 1920 x 1080 composition through a scaling transform
// onto a store of the pixels shown. Shadow blurs and offsets and filter radii
// ignore the transform (they are device pixels), so the drawing gives them in
// composition pixels through `compositionPx` and they keep their size relative
// to the picture at every display size.

const scales = new WeakMap<CanvasRenderingContext2D, number>();

/** Device pixels per composition pixel on this context (1 unless set). */
export function setDrawingScale(ctx: CanvasRenderingContext2D, scale: number): void {
  scales.set(ctx, Number.isFinite(scale) && scale > 0 ? scale : 1);
}

/**
 * A shadow or filter length of the composition, in the device pixels the
 * context uses for it. A context without a scale set takes its transform's
 * (an export frame's, a bitmap of still layers).
 */
export function compositionPx(ctx: CanvasRenderingContext2D, px: number): number {
  const scale = scales.get(ctx);
  if (scale !== undefined) return px * scale;
  const m = ctx.getTransform();
  return px * (Math.hypot(m.a, m.b) || 1);
}

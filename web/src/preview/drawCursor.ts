// The re-drawn cursor in its style and the click effect around it, both from
// the shared looks file.
import { type CursorShape, cursorShape, LOOKS } from '../project/looks/looks';
import { compositionPx } from './drawingScale';
import type { LookConfig, Point } from './geometry';

/** The shape of a cursor style; an empty style is the "mac" arrow, an unknown one (and "none") draws nothing. */
export function cursorLook(style: string | undefined): CursorShape | null {
  return cursorShape(style ? style : LOOKS.defaults.look.cursorStyle);
}

/** The drawn cursor's size factor: `cursorSize` percent, 100 when 0 or absent. */
export function cursorSizeFactor(config: LookConfig): number {
  return (config.cursorSize ? config.cursorSize : LOOKS.defaults.look.cursorSize) / 100;
}

export function drawCursor(ctx: CanvasRenderingContext2D, at: Point, scale: number, config: LookConfig): void {
  const look = cursorLook(config.cursorStyle);
  if (!look) return;
  const size = cursorSizeFactor(config);
  const shadow = look.shadow ?? LOOKS.cursors.shadow;
  const k = compositionPx(ctx, 1);
  ctx.save();
  ctx.translate(at.x, at.y);
  ctx.scale(scale * size, scale * size);
  ctx.shadowColor = shadow.color;
  ctx.shadowBlur = shadow.blur * k;
  ctx.shadowOffsetX = (shadow.offsetX ?? 0) * k;
  ctx.shadowOffsetY = (shadow.offsetY ?? 0) * k;
  ctx.beginPath();
  if (look.points) {
    look.points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
    ctx.closePath();
  } else {
    ctx.arc(0, 0, look.radius ?? 0, 0, Math.PI * 2);
  }
  ctx.fillStyle = look.fill;
  ctx.fill();
  if (look.stroke) {
    ctx.strokeStyle = look.stroke;
    ctx.lineWidth = look.width ?? 1;
    ctx.stroke();
  }
  ctx.restore();
}

/** Radius and opacity of the click effect at progress p (0 to 1) with growth size S. */
export function clickEffectShape(progress: number, size: number): { radius: number; alpha: number } {
  const { startRadius, fade } = LOOKS.clickEffects;
  const p = Math.min(1, Math.max(0, progress));
  const radius = Math.max(startRadius, startRadius + size * (1 - (1 - p) ** 3));
  return { radius, alpha: Math.min(1, Math.max(0, 1 - fade * p * p)) };
}

/** The effect colour as #rrggbb; anything else gives the default. */
export function clickEffectColor(config: LookConfig): string {
  const given = config.clickEffectColor ?? '';
  return /^#[0-9a-f]{6}$/i.test(given) ? given : LOOKS.defaults.look.clickEffectColor;
}

const alphaHex = (byte: number) => Math.round(byte).toString(16).padStart(2, '0');

export function drawClickEffect(ctx: CanvasRenderingContext2D, at: Point, progress: number, config: LookConfig): void {
  if (config.clickEffectEnabled === false) return;
  const defaults = LOOKS.defaults.look;
  const style = config.clickEffectStyle ? config.clickEffectStyle : defaults.clickEffectStyle;
  const styles = LOOKS.clickEffects.styles;
  if (!Object.prototype.hasOwnProperty.call(styles, style)) return;
  const recipe = styles[style];
  const color = clickEffectColor(config);
  const { radius: R, alpha } = clickEffectShape(progress, config.clickEffectSize ? config.clickEffectSize : defaults.clickEffectSize);
  const k = compositionPx(ctx, 1);
  ctx.save();
  ctx.globalAlpha = alpha;
  if (recipe.disc) {
    const g = ctx.createRadialGradient(at.x, at.y, 0, at.x, at.y, R);
    for (const [offset, byte] of recipe.disc) g.addColorStop(offset, color + alphaHex(byte));
    ctx.beginPath();
    ctx.arc(at.x, at.y, R, 0, Math.PI * 2);
    ctx.fillStyle = g;
    ctx.fill();
  }
  for (const stroke of recipe.strokes ?? []) {
    ctx.beginPath();
    ctx.arc(at.x, at.y, stroke.radius * R, 0, Math.PI * 2);
    ctx.strokeStyle = stroke.color ?? color;
    ctx.lineWidth = stroke.width;
    ctx.shadowColor = color;
    ctx.shadowBlur = stroke.blur * k;
    ctx.stroke();
  }
  ctx.restore();
}

// The re-drawn cursor in its style and the click effect around it.
import type { LookConfig, Point } from './geometry';
import { compositionPx } from './drawingScale';

const ARROW: readonly (readonly [number, number])[] = [
  [0, 0], [0, 18], [4.5, 14], [8, 21], [11, 19.5], [7.5, 12.5], [13.5, 12.5],
];
const WINDOWS_ARROW: readonly (readonly [number, number])[] = [[0, 0], [0, 21], [4.5, 16], [15, 16]];

type CursorLook =
  | { shape: 'polygon'; points: readonly (readonly [number, number])[]; fill: string; stroke: string; width: number }
  | { shape: 'circle'; radius: number; fill: string; stroke: string; width: number };

export const CURSOR_LOOKS: Readonly<Record<string, CursorLook>> = {
  mac: { shape: 'polygon', points: ARROW, fill: '#000000', stroke: '#ffffff', width: 1.5 },
  windows: { shape: 'polygon', points: WINDOWS_ARROW, fill: '#ffffff', stroke: '#000000', width: 1 },
  amber: { shape: 'polygon', points: ARROW, fill: '#f59e0b', stroke: '#ffffff', width: 1.5 },
  laser: { shape: 'polygon', points: ARROW, fill: '#ef4444', stroke: '#ffffff', width: 1.5 },
  emerald: { shape: 'polygon', points: ARROW, fill: '#10b981', stroke: '#ffffff', width: 1.5 },
  glow: { shape: 'circle', radius: 8, fill: '#ffffff', stroke: '#0ea5e9', width: 2 },
  minimal: { shape: 'circle', radius: 6, fill: 'rgba(0, 0, 0, 0.8)', stroke: '#ffffff', width: 2 },
};

/** The look of a cursor style; an empty style is the "mac" arrow, an unknown one draws nothing. */
export function cursorLook(style: string | undefined): CursorLook | null {
  const id = style ? style : 'mac';
  return Object.prototype.hasOwnProperty.call(CURSOR_LOOKS, id) ? CURSOR_LOOKS[id] : null;
}

export function drawCursor(ctx: CanvasRenderingContext2D, at: Point, scale: number, config: LookConfig): void {
  const look = cursorLook(config.cursorStyle);
  if (!look) return;
  const size = (config.cursorSize ? config.cursorSize : 100) / 100;
  const glow = config.cursorStyle === 'glow';
  ctx.save();
  ctx.translate(at.x, at.y);
  ctx.scale(scale * size, scale * size);
  ctx.shadowColor = glow ? '#0ea5e9' : 'rgba(0, 0, 0, 0.55)';
  ctx.shadowBlur = compositionPx(ctx, glow ? 25 : 10);
  ctx.shadowOffsetX = compositionPx(ctx, glow ? 0 : 1.5);
  ctx.shadowOffsetY = compositionPx(ctx, glow ? 0 : 3);
  ctx.beginPath();
  if (look.shape === 'circle') {
    ctx.arc(0, 0, look.radius, 0, Math.PI * 2);
  } else {
    look.points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
    ctx.closePath();
  }
  ctx.fillStyle = look.fill;
  ctx.fill();
  ctx.strokeStyle = look.stroke;
  ctx.lineWidth = look.width;
  ctx.stroke();
  ctx.restore();
}

/** Radius and opacity of the click effect at progress p (0 to 1) with growth size S. */
export function clickEffectShape(progress: number, size: number): { radius: number; alpha: number } {
  const p = Math.min(1, Math.max(0, progress));
  const radius = Math.max(8, 8 + size * (1 - (1 - p) ** 3));
  return { radius, alpha: Math.min(1, Math.max(0, 1 - 0.95 * p * p)) };
}

export function drawClickEffect(ctx: CanvasRenderingContext2D, at: Point, progress: number, config: LookConfig): void {
  if (config.clickEffectEnabled === false) return;
  // Alpha digits are appended to the colour, so only a full #rrggbb text works.
  const given = config.clickEffectColor ?? '';
  const color = /^#[0-9a-f]{6}$/i.test(given) ? given : '#f59e0b';
  const style = config.clickEffectStyle ? config.clickEffectStyle : 'ripple';
  const { radius: R, alpha } = clickEffectShape(progress, config.clickEffectSize ? config.clickEffectSize : 54);
  const circle = (r: number) => {
    ctx.beginPath();
    ctx.arc(at.x, at.y, r, 0, Math.PI * 2);
  };
  const stroke = (r: number, stroke: string, width: number, blur: number) => {
    circle(r);
    ctx.strokeStyle = stroke;
    ctx.lineWidth = width;
    ctx.shadowColor = color;
    ctx.shadowBlur = compositionPx(ctx, blur);
    ctx.stroke();
  };
  const disc = (stops: readonly [number, string][]) => {
    const g = ctx.createRadialGradient(at.x, at.y, 0, at.x, at.y, R);
    for (const [offset, suffix] of stops) g.addColorStop(offset, color + suffix);
    circle(R);
    ctx.fillStyle = g;
    ctx.fill();
  };
  ctx.save();
  ctx.globalAlpha = alpha;
  switch (style) {
    case 'ring':
      stroke(R, color, 3.8, 18);
      break;
    case 'ripple':
      disc([[0, 'cc'], [0.45, '55'], [1, '00']]);
      stroke(R, color, 3.6, 20);
      break;
    case 'soft_circle':
      disc([[0, 'f5'], [0.5, '80'], [1, '00']]);
      break;
    case 'neon':
      stroke(R, color, 3.5, 22);
      stroke(0.58 * R, '#ffffff', 2.4, 12);
      break;
  }
  ctx.restore();
}

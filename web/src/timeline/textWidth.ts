// Widths of the short texts the rows lay out (badges, zoom labels), measured
// once per text and font with a canvas; where no canvas can measure (a DOM
// without one), a width from the font size stands in.
import { useEffect, useState } from 'react';

const measured = new Map<string, number>();
/** Widths measured in a fallback font while the web font loads: kept until it arrives. */
const provisional = new Map<string, number>();
const loading = new Set<string>();
const listeners = new Set<() => void>();
/**
 * A canvas per font, its font set once: setting a canvas's font resolves it
 * anew, and rows that alternate two fonts paid that for every text.
 */
const contexts = new Map<string, CanvasRenderingContext2D | null>();

function contextFor(font: string): CanvasRenderingContext2D | null {
  let context = contexts.get(font);
  if (context === undefined) {
    try {
      context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
    } catch {
      context = null;
    }
    if (context) context.font = font;
    contexts.set(font, context);
  }
  return context;
}

/** The font has arrived: widths taken in its fallback, and its canvas, are dropped. */
function arrived(font: string) {
  for (const key of provisional.keys()) if (key.startsWith(`${font}|`)) provisional.delete(key);
  contexts.delete(font);
  listeners.forEach((listener) => listener());
}

/** The row texts' font: the page's sans at `sizePx`, in `weight`. */
export function rowFont(sizePx: number, weight: number): string {
  return `${weight} ${sizePx}px "Plus Jakarta Sans", sans-serif`;
}

/**
 * Whether the web font for `font` is in: until it is, a canvas measures a
 * fallback font, so the width is not kept, the font is asked for, and the
 * rows that measured are told when it arrives (useTextWidths).
 */
function fontIn(font: string): boolean {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (!fonts || typeof fonts.check !== 'function' || typeof fonts.load !== 'function' || fonts.check(font)) return true;
  if (!loading.has(font)) {
    loading.add(font);
    fonts
      .load(font)
      .catch(() => undefined)
      .then(() => arrived(font));
  }
  return false;
}

/** Width in px of `text` set in `font` (a canvas font string whose size is in px). */
export function textWidthPx(text: string, font: string): number {
  const key = `${font}|${text}`;
  const known = measured.get(key) ?? provisional.get(key);
  if (known !== undefined) return known;
  const context = contextFor(font);
  let width: number;
  if (context) {
    width = Math.ceil(context.measureText(text).width);
  } else {
    const size = Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1] ?? 10);
    width = Math.ceil(text.length * size * 0.62);
  }
  (fontIn(font) ? measured : provisional).set(key, width);
  return width;
}

/** Renders the calling component again once a web font it measured with has arrived. */
export function useTextWidths(): void {
  const [, setArrivals] = useState(0);
  useEffect(() => {
    const listener = () => setArrivals((n) => n + 1);
    listeners.add(listener);
    return () => void listeners.delete(listener);
  }, []);
}

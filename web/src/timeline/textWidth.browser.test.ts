import { afterEach, describe, expect, it, vi } from 'vitest';

import monoUrl from '@fontsource/jetbrains-mono/files/jetbrains-mono-latin-400-normal.woff2?url';

import { textWidthPx } from './textWidth';

/** What a fresh canvas measures for `text` in `font`. */
function freshWidth(text: string, font: string): number {
  const context = document.createElement('canvas').getContext('2d')!;
  context.font = font;
  return Math.ceil(context.measureText(text).width);
}

/** Counts how often any canvas's font is set from now on. */
function countFontSets() {
  const own = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'font')!;
  let sets = 0;
  Object.defineProperty(CanvasRenderingContext2D.prototype, 'font', {
    ...own,
    set(value: string) {
      sets += 1;
      own.set!.call(this, value);
    },
  });
  return { sets: () => sets, restore: () => Object.defineProperty(CanvasRenderingContext2D.prototype, 'font', own) };
}

afterEach(() => vi.restoreAllMocks());

describe('text widths of the timeline rows', () => {
  it('measures texts of two alternating fonts as fresh canvases do, resolving each font once', () => {
    const label = '600 10px sans-serif';
    const band = '400 9px serif';
    const texts = Array.from({ length: 40 }, (_, i) => `${(1 + i / 10).toFixed(1)}x ease ${i}`);
    const count = countFontSets();
    let widths: number[];
    try {
      widths = texts.flatMap((text) => [textWidthPx(text, label), textWidthPx(text, band)]);
    } finally {
      count.restore();
    }
    expect(count.sets()).toBeLessThanOrEqual(2);
    expect(widths).toEqual(texts.flatMap((text) => [freshWidth(text, label), freshWidth(text, band)]));
  });

  it('keeps a width taken in the fallback until the web font arrives, then measures it in that font', async () => {
    const family = `Row Test Mono ${Math.random().toString(36).slice(2)}`;
    document.fonts.add(new FontFace(family, `url(${monoUrl})`));
    const font = `400 12px "${family}", serif`;
    const text = 'iiiiiiii';
    const fallback = freshWidth(text, '400 12px serif');

    const first = textWidthPx(text, font);
    expect(first).toBe(fallback);
    const check = vi.spyOn(document.fonts, 'check');
    expect(textWidthPx(text, font)).toBe(first); // kept, not measured again
    expect(check).not.toHaveBeenCalled();

    await document.fonts.load(font);
    await vi.waitFor(() => expect(textWidthPx(text, font)).not.toBe(fallback));
    expect(textWidthPx(text, font)).toBe(freshWidth(text, font));
  });
});

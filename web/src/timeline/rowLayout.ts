// Where the rows' blocks and labels go, in px of the content. Nothing is
// drawn past the clip's end, and labels that share a row never run into each
// other: a label that lacks room takes a shorter text, is cut with an
// ellipsis, or is left out (its line or block still shows, with its title).

/** A stretch of the content, in px. */
export interface Span {
  leftPx: number;
  rightPx: number;
}

/**
 * A block from `leftPx` to `rightPx`, at least `minWidthPx` wide, cut to the
 * clip [0, `endPx`]. Null when nothing of it lies inside: a block that starts
 * at or after the end is not drawn.
 */
export function clipBlock(leftPx: number, rightPx: number, minWidthPx: number, endPx: number): Span | null {
  if (!(leftPx < endPx)) return null;
  const right = Math.min(endPx, Math.max(rightPx, leftPx + minWidthPx));
  const left = Math.max(0, leftPx);
  return right > left ? { leftPx: left, rightPx: right } : null;
}

/** What a label asks for. */
export interface LabelAsk {
  /** Where it belongs (its line, or its block's middle); it is centred there when it can be. */
  anchorPx: number;
  /** Its own room, which it never leaves (the clip, or its block). */
  fromPx: number;
  toPx: number;
  /** The widths of its texts, the one preferred first (the full text, then shorter forms). */
  widthsPx: readonly number[];
}

export interface LabelPlace {
  /** Which of its texts is shown. */
  text: number;
  leftPx: number;
  widthPx: number;
  /** The text is cut with an ellipsis to `widthPx`. */
  shortened: boolean;
}

export const LABEL_GAP_PX = 4;
/** Below this a label is left out rather than cut to a stub. */
export const MIN_LABEL_PX = 20;

/**
 * Places the labels of one row, in the order asked. From left to right, a
 * label is shown when its shortest text, centred, clears the last shown one;
 * the shown labels then share the row between them, each getting half of the
 * room its neighbour's shortest text leaves, within its own room. In that
 * share it takes the first text that fits, else its last text cut to the
 * share, else (a share under `minPx`) nothing.
 */
export function layoutLabels(asks: readonly LabelAsk[], gapPx = LABEL_GAP_PX, minPx = MIN_LABEL_PX): (LabelPlace | null)[] {
  const places: (LabelPlace | null)[] = asks.map(() => null);
  const need = (ask: LabelAsk) => Math.max(minPx, Math.min(Math.min(...ask.widthsPx), ask.toPx - ask.fromPx));
  const order = asks
    .map((ask, index) => ({ ask, index }))
    .filter(({ ask }) => Number.isFinite(ask.anchorPx) && ask.widthsPx.length > 0 && ask.toPx - ask.fromPx >= minPx)
    .sort((a, b) => a.ask.anchorPx - b.ask.anchorPx || a.index - b.index);

  const shown: typeof order = [];
  for (const item of order) {
    const last = shown[shown.length - 1];
    if (!last || item.ask.anchorPx - last.ask.anchorPx >= (need(last.ask) + need(item.ask)) / 2 + gapPx) shown.push(item);
  }

  // The boundary between two shown neighbours: each keeps half its shortest
  // text beside its anchor, and the slack left over is split evenly.
  const boundary = (a: LabelAsk, b: LabelAsk) => {
    const slack = b.anchorPx - a.anchorPx - need(a) / 2 - need(b) / 2 - gapPx;
    return a.anchorPx + need(a) / 2 + slack / 2;
  };
  shown.forEach(({ ask, index }, k) => {
    const before = shown[k - 1];
    const after = shown[k + 1];
    const lo = Math.max(ask.fromPx, before ? boundary(before.ask, ask) + gapPx : -Infinity);
    const hi = Math.min(ask.toPx, after ? boundary(ask, after.ask) : Infinity);
    const room = hi - lo;
    if (!(room >= minPx)) return;
    const fitting = ask.widthsPx.findIndex((w) => w <= room);
    const text = fitting >= 0 ? fitting : ask.widthsPx.length - 1;
    const widthPx = fitting >= 0 ? ask.widthsPx[fitting] : room;
    const leftPx = Math.min(Math.max(ask.anchorPx - widthPx / 2, lo), hi - widthPx);
    places[index] = { text, leftPx, widthPx, shortened: fitting < 0 };
  });
  return places;
}

/** Which spans overlap at least one other span of the list (touching is not overlapping). */
export function overlapsAnother(spans: readonly Span[]): boolean[] {
  const result = spans.map(() => false);
  const order = spans.map((_, i) => i).sort((a, b) => spans[a].leftPx - spans[b].leftPx);
  let reach = -Infinity;
  let reacher = -1;
  for (const i of order) {
    if (spans[i].leftPx < reach) {
      result[i] = true;
      result[reacher] = true;
    }
    if (spans[i].rightPx > reach) {
      reach = spans[i].rightPx;
      reacher = i;
    }
  }
  return result;
}

/**
 * The widest stretch of `span` that none of `covers` lies over (the first of
 * equals); an empty stretch at its left edge when it is covered whole.
 */
export function uncoveredPart(span: Span, covers: readonly Span[]): Span {
  const over = covers
    .filter((c) => c.rightPx > span.leftPx && c.leftPx < span.rightPx)
    .sort((a, b) => a.leftPx - b.leftPx);
  let best: Span = { leftPx: span.leftPx, rightPx: span.leftPx };
  let from = span.leftPx;
  const consider = (to: number) => {
    if (to - from > best.rightPx - best.leftPx) best = { leftPx: from, rightPx: to };
  };
  for (const c of over) {
    consider(Math.min(c.leftPx, span.rightPx));
    from = Math.max(from, c.rightPx);
  }
  consider(span.rightPx);
  return best;
}

/** Of a hover card this wide centred on `xPx`, which way it opens so that it stays inside [`fromPx`, `toPx`]. */
export function cardSide(xPx: number, cardWidthPx: number, fromPx: number, toPx: number): 'start' | 'centre' | 'end' {
  if (xPx - cardWidthPx / 2 < fromPx) return 'start';
  if (xPx + cardWidthPx / 2 > toPx) return 'end';
  return 'centre';
}

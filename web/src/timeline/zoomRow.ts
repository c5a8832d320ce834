// The zoom keyframe row laid out in px of the content: each block clipped to
// the clip's end, its label ("Zoom 1.85x", else "1.85x") kept in the part of
// the block no other block lies over and clear of its neighbours' labels, and
// its ease texts shown only where they have room of their own.
import type { Keyframe } from '../project/model/types';
import { drawnLengthMs, easeBand, formatZoom, zoomOf } from './keyframes';
import type { EaseBand } from './keyframes';
import { clipBlock, layoutLabels, overlapsAnother, uncoveredPart } from './rowLayout';
import type { LabelPlace, Span } from './rowLayout';
import type { TimeMap } from './timeMapping';

/** A block is at least this wide, and at least this fraction of the content. */
export const BLOCK_MIN_PX = 40;
export const BLOCK_MIN_RATIO = 0.02;
/** Inside a block, a label keeps this far from its edges. */
export const LABEL_INSET_PX = 8;
/** An ease text's padding inside its band. */
export const BAND_TEXT_INSET_PX = 6;

export type TextKind = 'label' | 'band';

export interface ZoomBlock {
  kf: Keyframe;
  leftPx: number;
  widthPx: number;
  /** The label's text and place, `leftPx` counted from the block's left edge; null when left out. */
  label: (LabelPlace & { content: string }) | null;
  band: EaseBand | null;
  /** The band's width in px (of the block as long as it is, end not clipped). */
  bandPx: number;
  /** The end lies past the clip's end: its ease-out band is not drawn. */
  endClipped: boolean;
  /** The ease bands show their texts. */
  bandTexts: boolean;
  bandText: { in: string; out: string };
}

/**
 * Lays out the blocks of `keyframes` on content `contentWidth` px wide;
 * keyframes that start at or past the end are left out. Blocks are drawn in
 * list order, the selected one above all. `widthOf` gives a text's width in px.
 */
export function zoomRow(
  keyframes: readonly Keyframe[],
  map: TimeMap,
  contentWidth: number,
  widthOf: (text: string, kind: TextKind) => number,
  selectedId: number | null = null,
): ZoomBlock[] {
  const drawn: { kf: Keyframe; span: Span; fullRightPx: number; length: number }[] = [];
  const minPx = Math.max(BLOCK_MIN_PX, BLOCK_MIN_RATIO * contentWidth);
  for (const kf of keyframes) {
    const length = drawnLengthMs(kf);
    const left = map.placeOf(kf.timeMs) * contentWidth;
    const right = map.placeOf(kf.timeMs + length) * contentWidth;
    const span = clipBlock(left, right, minPx, contentWidth);
    if (span) drawn.push({ kf, span, fullRightPx: Math.max(right, left + minPx), length });
  }

  const texts = drawn.map(({ kf }) => [`Zoom ${formatZoom(zoomOf(kf))}`, formatZoom(zoomOf(kf))]);
  // Block j lies over block i when it is the selected one, or drawn later and i is not selected.
  const selected = drawn.map(({ kf }) => kf.id === selectedId);
  const lies = (j: number, i: number) => j !== i && (selected[i] !== selected[j] ? selected[j] : j > i);
  const above = (i: number) => drawn.flatMap((d, j) => (lies(j, i) ? [d.span] : []));
  const labels = layoutLabels(
    drawn.map(({ span }, i) => {
      const open = uncoveredPart(span, above(i));
      const fromPx = open.leftPx + LABEL_INSET_PX;
      const toPx = open.rightPx - LABEL_INSET_PX;
      return { anchorPx: (fromPx + toPx) / 2, fromPx, toPx, widthsPx: texts[i].map((t) => widthOf(t, 'label')) };
    }),
  );
  const overlapping = overlapsAnother(drawn.map(({ span }) => span));

  return drawn.map(({ kf, span, fullRightPx, length }, i) => {
    const band = easeBand(length);
    const bandPx = band ? band.widthRatio * (fullRightPx - span.leftPx) : 0;
    const endClipped = fullRightPx > span.rightPx;
    const secs = band ? (band.ms / 1000).toFixed(1) : '';
    const bandText = { in: `▶ ${secs}s`, out: `${secs}s ◀` };
    const place = labels[i];
    const innerLeft = span.leftPx + bandPx;
    const innerRight = span.rightPx - (endClipped ? 0 : bandPx);
    const bandTexts =
      band !== null &&
      !overlapping[i] &&
      bandPx >= Math.max(widthOf(bandText.in, 'band'), widthOf(bandText.out, 'band')) + BAND_TEXT_INSET_PX &&
      (place === null || (place.leftPx >= innerLeft && place.leftPx + place.widthPx <= innerRight));
    return {
      kf,
      leftPx: span.leftPx,
      widthPx: span.rightPx - span.leftPx,
      label: place && { ...place, leftPx: place.leftPx - span.leftPx, content: texts[i][place.text] },
      band,
      bandPx,
      endClipped,
      bandTexts,
      bandText,
    };
  });
}

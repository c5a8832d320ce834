// The cut markers laid out in px of the content: each marker's zone kept
// inside the clip, its badge ("AUDIO SILENCE", else "SILENCE") kept clear of
// its neighbours', and its hover card opening inwards near either end, clear
// of the trim handle that stands there.
import type { Cut } from '../project/model/types';
import { cutMarkerKind } from './cuts';
import type { CutMarkerKind } from './cuts';
import { cardSide, layoutLabels } from './rowLayout';
import type { LabelPlace } from './rowLayout';
import type { TimeMap } from './timeMapping';

/** Width of a marker's zone, centred on its cut where the clip allows. */
export const MARKER_ZONE_PX = 32;
/** A badge's padding on both sides together. */
export const BADGE_PADDING_PX = 8;
/** Room the hover card (times and the restore button) takes, centred on its marker. */
export const CARD_WIDTH_PX = 180;

/** Each kind's badge texts, the full one first. */
export const BADGE_TEXTS: Record<CutMarkerKind, readonly string[]> = {
  mouse: ['WITH MOUSE', 'MOUSE'],
  audio: ['AUDIO SILENCE', 'SILENCE'],
  manual: ['CUT'],
};

export interface CutMark {
  cut: Cut;
  kind: CutMarkerKind;
  /** The cut's place (its start, collapsed) within the clip. */
  xPx: number;
  /** The zone's left edge; the line and the badge are placed from it. */
  zoneLeftPx: number;
  badge: (LabelPlace & { content: string }) | null;
  /** Which way the hover card opens, and how far its edge keeps in from the zone's on that side. */
  card: { side: 'start' | 'centre' | 'end'; insetPx: number };
}

/**
 * Lays out the markers of `cuts` on content `contentWidth` px wide, hover
 * cards `edgePx` clear of either end; `widthOf` gives a text's width in px.
 */
export function cutMarks(
  cuts: readonly Cut[],
  map: TimeMap,
  contentWidth: number,
  widthOf: (text: string) => number,
  edgePx = 0,
): CutMark[] {
  const end = Math.max(0, contentWidth);
  const marks = cuts.map((cut) => {
    const kind = cutMarkerKind(cut);
    const xPx = Math.min(end, Math.max(0, map.placeOf(cut.startMs) * end));
    const zoneLeftPx = Math.max(0, Math.min(xPx - MARKER_ZONE_PX / 2, end - MARKER_ZONE_PX));
    const side = cardSide(xPx, CARD_WIDTH_PX, edgePx, end - edgePx);
    const insetPx =
      side === 'start' ? Math.max(0, edgePx - zoneLeftPx) : side === 'end' ? Math.max(0, zoneLeftPx + MARKER_ZONE_PX - (end - edgePx)) : 0;
    return { cut, kind, xPx, zoneLeftPx, card: { side, insetPx } };
  });
  const badges = layoutLabels(
    marks.map(({ kind, xPx }) => ({
      anchorPx: xPx,
      fromPx: 0,
      toPx: end,
      widthsPx: BADGE_TEXTS[kind].map((text) => widthOf(text) + BADGE_PADDING_PX),
    })),
  );
  return marks.map((mark, i) => {
    const place = badges[i];
    return { ...mark, badge: place && { ...place, content: BADGE_TEXTS[mark.kind][place.text] } };
  });
}

/**
 * The cuts whose place on content `contentWidth` px wide lies in [fromPx,
 * toPx), in their order. A list sorted by start (the editor keeps it merged)
 * is searched, since places grow with time: a long project's hundreds of cuts
 * are not each mapped to find the few in view. Any other list is walked.
 */
export function cutsWithin(cuts: readonly Cut[], map: TimeMap, contentWidth: number, fromPx: number, toPx: number): readonly Cut[] {
  const x = (cut: Cut) => map.placeOf(cut.startMs) * contentWidth;
  for (let i = 1; i < cuts.length; i++) {
    if (cuts[i].startMs < cuts[i - 1].startMs) return cuts.filter((cut) => x(cut) >= fromPx && x(cut) < toPx);
  }
  /** The first index whose cut stands at or past `px`. */
  const firstFrom = (px: number) => {
    let lo = 0;
    let hi = cuts.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (x(cuts[mid]) < px) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  return cuts.slice(firstFrom(fromPx), firstFrom(toPx));
}

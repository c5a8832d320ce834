import { describe, expect, it } from 'vitest';
import type { Cut, Keyframe } from '../project/model/types';
import { MARKER_ZONE_PX, cutMarks, cutsWithin } from './cutMarks';
import { LABEL_GAP_PX, MIN_LABEL_PX, cardSide, clipBlock, layoutLabels, overlapsAnother, uncoveredPart } from './rowLayout';
import type { LabelAsk, LabelPlace } from './rowLayout';
import { createTimeMap } from './timeMapping';
import { zoomRow } from './zoomRow';

/** Six px a character: every text's width in these tests. */
const widthOf = (text: string) => text.length * 6;

/** What every layout must keep: inside its room, over its anchor, clear of the others by the gap, never cut to a stub. */
function expectSound(asks: readonly LabelAsk[], places: readonly (LabelPlace | null)[]) {
  const shown = places.flatMap((place, i) => (place ? [{ place, ask: asks[i] }] : []));
  for (const { place, ask } of shown) {
    if (place.shortened) expect(place.widthPx).toBeGreaterThanOrEqual(MIN_LABEL_PX);
    expect(place.leftPx).toBeGreaterThanOrEqual(ask.fromPx - 1e-9);
    expect(place.leftPx + place.widthPx).toBeLessThanOrEqual(ask.toPx + 1e-9);
    expect(place.leftPx).toBeLessThanOrEqual(ask.anchorPx + 1e-9);
    expect(place.leftPx + place.widthPx).toBeGreaterThanOrEqual(ask.anchorPx - 1e-9);
    expect(place.shortened ? place.widthPx : ask.widthsPx[place.text]).toBe(place.widthPx);
  }
  const sorted = shown.map(({ place }) => place).sort((a, b) => a.leftPx - b.leftPx);
  for (let i = 1; i < sorted.length; i++) {
    expect(sorted[i].leftPx - (sorted[i - 1].leftPx + sorted[i - 1].widthPx)).toBeGreaterThanOrEqual(LABEL_GAP_PX - 1e-9);
  }
}

const ask = (anchorPx: number, widthsPx: number[] = [60, 30], fromPx = 0, toPx = 1000): LabelAsk => ({ anchorPx, fromPx, toPx, widthsPx });

describe('layoutLabels', () => {
  it.each<[string, LabelAsk[], (Partial<LabelPlace> | null)[]]>([
    ['a lone label is centred on its anchor, in full', [ask(100)], [{ text: 0, leftPx: 70, widthPx: 60, shortened: false }]],
    ['at the clip end it stays inside, over its anchor', [ask(1000)], [{ text: 0, leftPx: 940 }]],
    ['at the clip start likewise', [ask(0)], [{ text: 0, leftPx: 0 }]],
    ['two near labels move apart and both stay whole', [ask(100), ask(140)], [{ text: 0, leftPx: 58 }, { text: 0, leftPx: 122 }]],
    ['hemmed in on both sides, the middle one takes its shorter text', [ask(300), ask(340), ask(380)], [{ text: 0 }, { text: 1 }, { text: 0 }]],
    ['labels closer than their shortest texts: every other one is left out', [ask(100), ask(110), ask(120), ask(140)], [{ text: 0 }, null, null, { text: 0 }]],
    ['a room narrower than every text: the last text, cut to the room', [ask(12, [60, 30], 0, 25)], [{ text: 1, leftPx: 0, widthPx: 25, shortened: true }]],
    ['a room under the minimum: left out', [ask(7, [60, 30], 0, MIN_LABEL_PX - 1)], [null]],
    ['an anchor that is no number: left out', [ask(Number.NaN)], [null]],
    ['given out of order, answered in the order asked', [ask(500), ask(100)], [{ leftPx: 470 }, { leftPx: 70 }]],
    ['a label with no text: left out', [ask(100, [])], [null]],
  ])('%s', (_name, asks, expected) => {
    const places = layoutLabels(asks);
    expect(places).toEqual(expected.map((e) => (e === null ? null : expect.objectContaining(e))));
    expectSound(asks, places);
  });

  it('keeps a crowded row sound: 300 labels of mixed widths and rooms', () => {
    let seed = 7;
    const next = () => ((seed = (seed * 48271) % 2147483647) / 2147483647);
    const asks = Array.from({ length: 300 }, () => {
      const from = next() * 2900;
      const to = from + next() * 120;
      return ask(from + (to - from) * next(), [20 + next() * 80, 10 + next() * 30], from, to);
    });
    const places = layoutLabels(asks);
    expectSound(asks, places);
    expect(places.filter(Boolean).length).toBeGreaterThan(20);
  });
});

describe('clipBlock', () => {
  it.each<[string, [number, number, number, number], { leftPx: number; rightPx: number } | null]>([
    ['inside the clip: as it is', [10, 50, 40, 100], { leftPx: 10, rightPx: 50 }],
    ['too narrow: widened to the minimum', [10, 20, 40, 100], { leftPx: 10, rightPx: 50 }],
    ['running past the end: cut at the end', [80, 130, 40, 100], { leftPx: 80, rightPx: 100 }],
    ['widened past the end: cut at the end', [90, 95, 40, 100], { leftPx: 90, rightPx: 100 }],
    ['starting at the end: not drawn', [100, 120, 40, 100], null],
    ['starting after the end: not drawn', [130, 160, 40, 100], null],
    ['starting before 0: cut at 0', [-10, 30, 0, 100], { leftPx: 0, rightPx: 30 }],
    ['no number: not drawn', [Number.NaN, 30, 0, 100], null],
  ])('%s', (_name, [left, right, min, end], expected) => {
    expect(clipBlock(left, right, min, end)).toEqual(expected);
  });
});

describe('overlapsAnother, uncoveredPart and cardSide', () => {
  it.each<[string, [number, number][], [number, number]]>([
    ['nothing over it: all of it', [], [0, 100]],
    ['covered on the right: the left part', [[60, 150]], [0, 60]],
    ['covered in the middle: the wider side', [[20, 50]], [50, 100]],
    ['covered in two places: the widest gap between', [[-10, 10], [40, 90], [15, 20]], [20, 40]],
    ['covered whole: an empty stretch', [[-10, 50], [40, 120]], [0, 0]],
    ['covers beside it only: all of it', [[-50, 0], [100, 130]], [0, 100]],
  ])('%s', (_name, covers, [leftPx, rightPx]) => {
    const span = { leftPx: 0, rightPx: 100 };
    expect(uncoveredPart(span, covers.map(([l, r]) => ({ leftPx: l, rightPx: r })))).toEqual({ leftPx, rightPx });
  });

  it.each<[string, [number, number][], boolean[]]>([
    ['touching spans do not overlap', [[0, 10], [10, 20]], [false, false]],
    ['a chain overlaps throughout, a far span stays alone', [[200, 210], [0, 100], [10, 50], [40, 120]], [false, true, true, true]],
    ['a span inside a long one', [[0, 100], [20, 30], [60, 70]], [true, true, true]],
  ])('%s', (_name, spans, expected) => {
    expect(overlapsAnother(spans.map(([leftPx, rightPx]) => ({ leftPx, rightPx })))).toEqual(expected);
  });

  it.each([
    [0, 'start'],
    [105, 'start'],
    [106, 'centre'],
    [894, 'centre'],
    [895, 'end'],
    [1000, 'end'],
  ] as const)('a 180 px card at %d px, kept inside 16 to 984 px, opens towards the %s', (x, side) => {
    expect(cardSide(x, 180, 16, 984)).toBe(side);
  });
});

describe('zoomRow', () => {
  // 10 s on 1000 px: 100 px a second.
  const map = createTimeMap([], 10);
  const kf = (id: number, timeMs: number, durationMs: number, zoomScale = 2): Keyframe => ({ id, timeMs, durationMs, zoomScale });
  const row = (keyframes: Keyframe[]) => zoomRow(keyframes, map, 1000, widthOf);

  it('cuts a zoom that runs past the end at the end, without its ease-out; one that starts at or after the end is not drawn', () => {
    const blocks = row([kf(1, 9000, 3000), kf(2, 10000, 1000), kf(3, 12000, 1000)]);
    expect(blocks.map((b) => b.kf.id)).toEqual([1]);
    expect(blocks[0]).toMatchObject({ leftPx: 900, widthPx: 100, endClipped: true });
    expect(blocks[0].label!.leftPx + blocks[0].label!.widthPx).toBeLessThanOrEqual(100);
  });

  it('a short zoom near the end keeps its minimum width only up to the end', () => {
    const [block] = row([kf(1, 9800, 100)]);
    expect(block).toMatchObject({ leftPx: 980, widthPx: 20, label: null });
  });

  it.each<[string, Keyframe, string | null, boolean]>([
    ['a long zoom: the full label and its ease texts', kf(1, 1000, 4000), 'Zoom 2.0x', true],
    ['a zoom of a second: the full label, no room for ease texts', kf(1, 1000, 1000, 1.85), 'Zoom 1.85x', false],
    ['a zoom of half a second: the short label', kf(1, 1000, 500), '2.0x', false],
  ])('%s', (_name, keyframe, label, bandTexts) => {
    const [block] = row([keyframe]);
    expect(block.label?.content ?? null).toBe(label);
    expect(block.bandTexts).toBe(bandTexts);
  });

  it.each<[string, number | null, [number, number], [number, number]]>([
    // Blocks at 100-400 and 250-550 px; the later one is drawn above.
    ['the later block lies above', null, [100, 250], [250, 550]],
    ['the selected block lies above', 1, [100, 400], [400, 550]],
  ])('overlapping zooms, %s: each label in its block\'s open part, no ease texts', (_name, selectedId, openA, openB) => {
    const blocks = zoomRow([kf(1, 1000, 3000), kf(2, 2500, 3000, 2.5)], map, 1000, widthOf, selectedId);
    const [a, b] = blocks.map((block) => ({ left: block.leftPx + block.label!.leftPx, right: block.leftPx + block.label!.leftPx + block.label!.widthPx }));
    expect(a.left).toBeGreaterThanOrEqual(openA[0]);
    expect(a.right).toBeLessThanOrEqual(openA[1]);
    expect(b.left).toBeGreaterThanOrEqual(openB[0]);
    expect(b.right).toBeLessThanOrEqual(openB[1]);
    expect(blocks.map((block) => block.label!.content)).toEqual(['Zoom 2.0x', 'Zoom 2.5x']);
    expect(blocks.map((block) => block.bandTexts)).toEqual([false, false]);
  });

  it('a zoom covered whole by a later one shows no label under it', () => {
    const blocks = row([kf(1, 2000, 1000), kf(2, 1000, 4000, 2.5)]);
    expect(blocks.map((block) => block.label?.content ?? null)).toEqual([null, 'Zoom 2.5x']);
  });
});

describe('cutMarks', () => {
  // Markers placed on a plain 10 s axis of 1000 px, whatever they remove.
  const map = createTimeMap([], 10);
  const cut = (id: string, startMs: number, cutType = 'dead_silence'): Cut => ({ id, startMs, endMs: startMs + 50, cutType });
  const marks = (cuts: Cut[]) => cutMarks(cuts, map, 1000, widthOf);

  it.each([
    ['at the start', 0, 0, 0, { side: 'start', insetPx: 16 }],
    ['near the start', 500, 50, 34, { side: 'start', insetPx: 0 }],
    ['in the middle', 5000, 500, 500 - MARKER_ZONE_PX / 2, { side: 'centre', insetPx: 0 }],
    ['near the end', 9700, 970, 954, { side: 'end', insetPx: 2 }],
    ['at the end', 10000, 1000, 1000 - MARKER_ZONE_PX, { side: 'end', insetPx: 16 }],
  ] as const)('a marker %s keeps its zone, badge and card inside the clip, the card clear of a 16 px trim handle', (_name, startMs, x, zoneLeft, card) => {
    const [mark] = cutMarks([cut('a', startMs)], map, 1000, widthOf, 16);
    expect(mark).toMatchObject({ zoneLeftPx: zoneLeft, card });
    expect(mark.xPx).toBeCloseTo(x, 0);
    expect(mark.badge!.leftPx).toBeGreaterThanOrEqual(0);
    expect(mark.badge!.leftPx + mark.badge!.widthPx).toBeLessThanOrEqual(1000);
    expect(mark.badge!.content).toBe('AUDIO SILENCE');
  });

  it('silences close together: the badges never overlap; crowded ones are left out, hemmed-in ones shortened', () => {
    const close = marks([cut('a', 3000), cut('b', 3100), cut('c', 3200, 'mouse_silence'), cut('d', 3600)]);
    expect(close.map((m) => m.badge?.content ?? null)).toEqual(['AUDIO SILENCE', null, null, 'AUDIO SILENCE']);
    const hemmed = marks([cut('a', 3000), cut('b', 3600), cut('c', 4200)]);
    expect(hemmed.map((m) => m.badge?.content ?? null)).toEqual(['AUDIO SILENCE', 'SILENCE', 'AUDIO SILENCE']);
    for (const group of [close, hemmed]) {
      const boxes = group.flatMap((m) => (m.badge ? [m.badge] : []));
      for (let i = 1; i < boxes.length; i++) expect(boxes[i].leftPx).toBeGreaterThanOrEqual(boxes[i - 1].leftPx + boxes[i - 1].widthPx + LABEL_GAP_PX);
    }
  });
});

describe('cutsWithin', () => {
  // 100 s with a 10 s cut at 20 s: 90 edited seconds on 900 px, a cut's place at its start.
  const map = createTimeMap([{ id: 'gap', startMs: 20_000, endMs: 30_000, cutType: 'manual' }], 100);
  const cut = (id: string, startMs: number): Cut => ({ id, startMs, endMs: startMs + 500, cutType: 'manual' });
  const sorted = [cut('a', 0), cut('b', 10_000), cut('c', 20_000), cut('d', 25_000), cut('e', 30_000), cut('f', 60_000), cut('g', 100_000)];
  const ids = (cuts: readonly Cut[]) => cuts.map((c) => c.id).join('');

  it.each<[string, number, number, string]>([
    ['the whole axis', 0, 900, 'abcdef'],
    ['past both ends', -100, 1000, 'abcdefg'],
    ['from a place on one cut, to a place on another (excluded)', 100, 500, 'bcde'],
    ['cuts folded onto one place all count', 200, 201, 'cde'],
    ['a range between cuts', 210, 490, ''],
    ['a range before the content', -200, -10, ''],
  ])('a sorted list, %s', (_name, fromPx, toPx, expected) => {
    expect(ids(cutsWithin(sorted, map, 900, fromPx, toPx))).toBe(expected);
  });

  it('a list out of order gives the same cuts, in its own order', () => {
    const shuffled = [sorted[4], sorted[0], sorted[6], sorted[2], sorted[5], sorted[1], sorted[3]];
    expect(ids(cutsWithin(shuffled, map, 900, 100, 500))).toBe('ecbd');
    expect(ids(cutsWithin([], map, 900, 0, 900))).toBe('');
  });
});

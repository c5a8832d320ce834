import '../index.css';

import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { page } from '@vitest/browser/context';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { backendApi } from '../api/backendApi';
import type { Cut, Scene } from '../project/model/types';
import { Timeline } from './Timeline';
import type { TimelineProps } from './types';

/** Levels of a 10 s session with a tone from 3 s to 4 s, at any step and range. */
function toneAnswer(_dir: string | undefined, count = 0, startMs = 0, endMs = 0): Promise<number[]> {
  const step = (endMs - startMs) / count;
  return Promise.resolve(
    Array.from({ length: count }, (_, i) => {
      const t = startMs + i * step;
      return t >= 10_000 ? 0 : t >= 3000 && t < 4000 ? 0.9 : 0.05;
    }),
  );
}

/** Page x of the canvas columns drawn at least half the row's height. */
function tallColumns(canvas: HTMLCanvasElement): number[] {
  const context = canvas.getContext('2d')!;
  const ratio = canvas.width / canvas.getBoundingClientRect().width;
  const top = Math.round(canvas.height * 0.3); // a bar of half the row's height reaches here
  const row = context.getImageData(0, top, canvas.width, 1).data;
  const left = canvas.getBoundingClientRect().left;
  const xs: number[] = [];
  for (let x = 0; x < canvas.width; x++) if (row[x * 4 + 3] > 0) xs.push(left + x / ratio);
  return xs;
}

/** Page x of a ruler time, read off the ruler's own ticks. */
function rulerX(ms: number): number {
  const ticks = [...screen.getByTestId('timeline-ruler').children].map((tick) => ({
    label: tick.textContent ?? '',
    x: tick.getBoundingClientRect().left,
  }));
  const seconds = (label: string) => {
    const [m, s] = label.split(':');
    return s === undefined ? Number(m) : Number(m) * 60 + Number(s);
  };
  const [a, b] = ticks;
  const msPerPx = ((seconds(b.label) - seconds(a.label)) * 1000) / (b.x - a.x);
  return a.x + (ms - seconds(a.label) * 1000) / msPerPx;
}

const nextFrames = async (n = 3) => {
  for (let i = 0; i < n; i++) await new Promise((r) => requestAnimationFrame(() => r(null)));
};

const waveformProps = (sessionDir: string, cuts: Cut[] = []): TimelineProps => ({
  scenes: [{ id: 's', sessionDir, type: 'record', videoSrc: '', audioSrc: 'asset://localhost/mic_track.wav', webcamSrc: '', durationMs: 10_000 }],
  currentTimeMs: 0,
  durationSecs: 10,
  isPlaying: false,
  aspectRatio: '16:9',
  keyframes: [],
  trimRange: { inTimeMs: 0, outTimeMs: 10_000 },
  cuts,
  onSeek: () => undefined,
  onPlayPauseToggle: () => undefined,
  onKeyframesChange: () => undefined,
  onTrimChange: () => undefined,
  onCutsChange: () => undefined,
  onAspectRatioChange: () => undefined,
  onPreviewCut: () => undefined,
  onClearPreview: () => undefined,
});

describe('mounting in a laid-out page', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('makes the rows once, at the width of the area, with the playhead at the current time', async () => {
    vi.spyOn(backendApi, 'getAudioWaveform').mockImplementation(toneAnswer);
    const host = document.createElement('div');
    document.body.appendChild(host);
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(host, { subtree: true, childList: true, attributes: true });
    render(
      <div style={{ width: 700, height: 360 }}>
        <Timeline {...waveformProps('/m/once')} currentTimeMs={5000} keyframes={[{ id: 1, timeMs: 2000, durationMs: 3000, zoomScale: 2 }]} />
      </div>,
      { container: host },
    );
    await nextFrames();
    observer.disconnect();
    const area = screen.getByTestId('track-area');
    const content = screen.getByTestId('track-content');
    const rows = [screen.getByTestId('timeline-ruler'), screen.getByTestId('keyframe-1')];
    // Not first laid out at a guessed width and then all over again: nothing in a row changed after it came.
    expect(changes.filter((record) => rows.some((row) => row.contains(record.target))).map((r) => `${r.type} ${r.attributeName}`)).toEqual([]);
    expect(content.getBoundingClientRect().width).toBeCloseTo(area.clientWidth - (content.getBoundingClientRect().left - area.getBoundingClientRect().left), 0);
    expect(screen.getByTestId('playhead').style.left).toBe('50%');
    host.remove();
  });
});

describe('waveform on the ruler', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });


  it.each([
    ['the whole recording', '/w/fit', [], 0, 3000, 4000],
    ['after a cut before the tone', '/w/cut', [{ id: 'c', startMs: 1000, endMs: 2000, cutType: 'manual' }], 0, 2000, 3000],
    ['zoomed in to 1 ms levels', '/w/zoom', [], 4, 3000, 4000],
  ])('%s: the tall bars stand under the tone\'s time, within a bar', async (_name, dir, cuts, zoomIns, fromMs, toMs) => {
    const fetch = vi.spyOn(backendApi, 'getAudioWaveform').mockImplementation(toneAnswer);
    render(
      <div style={{ width: 1056, height: 360 }}>
        <Timeline {...waveformProps(dir, cuts as Cut[])} />
      </div>,
    );
    for (let i = 0; i < zoomIns; i++) fireEvent.click(screen.getByTitle('Zoom In Timeline (+)'));
    const canvas = screen.getByTestId('waveform').querySelector('canvas')!;
    await waitFor(async () => {
      await nextFrames();
      expect(tallColumns(canvas).length).toBeGreaterThan(10);
    });
    if (zoomIns > 0) expect(fetch.mock.calls.some((call) => call[1] === 10_000)).toBe(true); // a 1 ms tile was asked for
    const tall = tallColumns(canvas);
    const bar = 1; // a column is one bar
    expect(tall[0]).toBeGreaterThanOrEqual(rulerX(fromMs) - bar);
    expect(tall[0]).toBeLessThanOrEqual(rulerX(fromMs) + bar);
    expect(tall[tall.length - 1]).toBeGreaterThanOrEqual(rulerX(toMs) - 2 * bar);
    expect(tall[tall.length - 1]).toBeLessThanOrEqual(rulerX(toMs) + bar);
  });

  it('a cut that shortens the content under a view at its end: the frame of the edit already has the bars under the ruler', async () => {
    vi.spyOn(backendApi, 'getAudioWaveform').mockImplementation(toneAnswer);
    const frame = (cuts: Cut[]) => (
      <div style={{ width: 1056, height: 360 }}>
        <Timeline {...waveformProps('/w/end', cuts)} />
      </div>
    );
    const view = render(frame([]));
    for (let i = 0; i < 4; i++) fireEvent.click(screen.getByTitle('Zoom In Timeline (+)'));
    const canvas = screen.getByTestId('waveform').querySelector('canvas')!;
    const area = screen.getByTestId('track-area');
    await nextFrames();
    area.scrollLeft = area.scrollWidth;
    await waitFor(async () => {
      await nextFrames();
      expect(tallColumns(canvas).length).toBeGreaterThan(10);
    });
    const navigatorThumb = () => screen.getByTitle('Click to jump or drag handle to pan timeline').firstElementChild as HTMLElement;
    // The content shrinks and the view is held at its new end; no frame passes before the check.
    view.rerender(frame([{ id: 'c', startMs: 8000, endMs: 9500, cutType: 'manual' }]));
    const tall = tallColumns(canvas);
    expect(tall[0]).toBeGreaterThanOrEqual(rulerX(3000) - 1);
    expect(tall[0]).toBeLessThanOrEqual(rulerX(3000) + 1);
    expect(tall[tall.length - 1]).toBeLessThanOrEqual(rulerX(4000) + 1);
    const thumb = navigatorThumb().getBoundingClientRect();
    const bar = navigatorThumb().parentElement!.getBoundingClientRect();
    expect(Math.abs(thumb.right - bar.right)).toBeLessThan(2);
  });
});

describe('the audio row after an edit', () => {
  const ownRatio = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    if (ownRatio) Object.defineProperty(window, 'devicePixelRatio', ownRatio);
    else delete (window as { devicePixelRatio?: number }).devicePixelRatio;
  });

  const props = (cuts: Cut[]) => waveformProps('/w/bands', cuts);
  const frame = (cuts: Cut[]) => (
    <div style={{ width: 1056, height: 360 }}>
      <Timeline {...props(cuts)} />
    </div>
  );
  const zoomedIn = async (cuts: Cut[]) => {
    const view = render(frame(cuts));
    // Wider than the view: a cut leaves the columns before it as they were.
    for (let i = 0; i < 3; i++) fireEvent.click(screen.getByTitle('Zoom In Timeline (+)'));
    const canvas = screen.getByTestId('waveform').querySelector('canvas')!;
    await waitFor(async () => {
      await nextFrames();
      expect(tallColumns(canvas).length).toBeGreaterThan(10);
    });
    return { view, canvas };
  };
  const pixels = (canvas: HTMLCanvasElement) => canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
  const differing = (a: Uint8ClampedArray, b: Uint8ClampedArray) => a.filter((value, i) => value !== b[i]).length;
  const cut: Cut[] = [{ id: 'c', startMs: 2000, endMs: 2400, cutType: 'manual' }];

  it.each([1, 1.5])('at a pixel ratio of %s, a cut and its undo leave the pixels a drawing afresh makes', async (ratio) => {
    Object.defineProperty(window, 'devicePixelRatio', { configurable: true, value: ratio });
    vi.spyOn(backendApi, 'getAudioWaveform').mockImplementation(toneAnswer);
    const { view, canvas } = await zoomedIn([]);
    expect(canvas.width).toBe(Math.round(canvas.getBoundingClientRect().width * ratio));
    const uncut = pixels(canvas);
    const clear = vi.spyOn(CanvasRenderingContext2D.prototype, 'clearRect');
    view.rerender(frame(cut));
    const afterCut = pixels(canvas);
    expect(differing(afterCut, uncut)).toBeGreaterThan(0); // the tone moved
    // Only the stretches that changed were drawn again: the columns before the cut were not.
    expect(clear).toHaveBeenCalled();
    for (const [x] of clear.mock.calls) expect(x).toBeGreaterThan(0.2 * canvas.width);
    expect(clear.mock.calls.some(([x, , w]) => x + w < canvas.width)).toBe(true);
    view.rerender(frame([]));
    expect(differing(pixels(canvas), uncut)).toBe(0);
    cleanup();

    const fresh = await zoomedIn(cut);
    expect(differing(pixels(fresh.canvas), afterCut)).toBe(0);
  });
});

describe('timeline in a real layout', () => {
  beforeAll(() => page.viewport(1600, 900));
  afterEach(cleanup);

  const scene: Scene = { id: 's', sessionDir: '/s', type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: 10000 };
  const props = (onSeek: (ms: number) => void): TimelineProps => ({
    scenes: [scene],
    currentTimeMs: 0,
    durationSecs: 10,
    isPlaying: false,
    aspectRatio: '16:9',
    keyframes: [{ id: 1, timeMs: 9000, durationMs: 1000, zoomScale: 2 }],
    trimRange: { inTimeMs: 0, outTimeMs: 10000 },
    cuts: [{ id: 'c', startMs: 9950, endMs: 10000, cutType: 'manual' }],
    onSeek,
    onPlayPauseToggle: () => undefined,
    onKeyframesChange: () => undefined,
    onTrimChange: () => undefined,
    onCutsChange: () => undefined,
    onAspectRatioChange: () => undefined,
    onPreviewCut: () => undefined,
    onClearPreview: () => undefined,
  });

  function press(target: Element, clientX: number, clientY: number) {
    target.dispatchEvent(new PointerEvent('pointerdown', { clientX, clientY, button: 0, bubbles: true }));
    window.dispatchEvent(new PointerEvent('pointerup', { clientX, clientY, bubbles: true }));
  }

  it('keeps the toolbar inside the width a 1280 px window leaves it, a keyframe selected; words come back with room', async () => {
    const kf = { id: 1, timeMs: 9000, durationMs: 1000, zoomScale: 1.85 };
    const view = render(
      <div style={{ width: 1048, height: 360 }}>
        <Timeline {...props(() => undefined)} keyframes={[kf]} onUndo={() => undefined} onRedo={() => undefined} onPreviewSplitRatioChange={() => undefined} />
      </div>,
    );
    await document.fonts.ready;
    const row = screen.getByTestId('timeline-toolbar');
    const block = screen.getByTestId('keyframe-1');
    block.dispatchEvent(new PointerEvent('pointerdown', { clientX: 10, clientY: 10, button: 0, bubbles: true }));
    window.dispatchEvent(new PointerEvent('pointerup', { clientX: 10, clientY: 10, bubbles: true }));
    // The row is measured after the frame's layout; by the next frame the first painted one was already compact.
    await nextFrames(2);
    expect(screen.getByLabelText('Zoom scale')).toBeTruthy();
    expect(row.scrollWidth).toBeLessThanOrEqual(row.clientWidth);
    expect(Number(row.dataset.compact)).toBeGreaterThan(0);
    // Both readouts of the keyframe's zoom say the same.
    expect(row.textContent).toContain('1.85x');
    expect(screen.getByTestId('keyframe-1').textContent).toContain('Zoom 1.85x');
    // With room again, the buttons show their words.
    (view.container.firstElementChild as HTMLElement).style.width = '1500px';
    await waitFor(() => expect(row.dataset.compact).toBeUndefined());
    expect(row.scrollWidth).toBeLessThanOrEqual(row.clientWidth);
  });

  it('makes the film marks, ticks and cut markers of an hour only near the view, covering the view wherever it scrolls', async () => {
    const hour = { ...scene, durationMs: 3_600_000 };
    // A 0.5 s cut every 10 s.
    const cuts: Cut[] = Array.from({ length: 360 }, (_, i) => ({ id: `c${i}`, startMs: i * 10_000 + 5000, endMs: i * 10_000 + 5500, cutType: 'manual' }));
    render(
      <div style={{ width: 1056, height: 360 }}>
        <Timeline {...props(() => undefined)} scenes={[hour]} durationSecs={3600} trimRange={{ inTimeMs: 0, outTimeMs: 3_600_000 }} cuts={cuts} keyframes={[]} />
      </div>,
    );
    await nextFrames();
    const area = screen.getByTestId('track-area');
    expect(area.scrollWidth).toBeGreaterThan(20 * area.clientWidth);
    const boxes = (elements: Iterable<Element>) => [...elements].map((e) => e.getBoundingClientRect());
    const kinds = {
      'film marks': () => boxes([...area.querySelectorAll('.lucide-film')].map((m) => m.parentElement!)),
      ticks: () => boxes(screen.getByTestId('timeline-ruler').children),
      'cut markers': () => boxes(area.querySelectorAll('[data-testid^="cut-c"]')),
    };
    const expectViewCovered = () => {
      // The rows' part of the view: right of the header column.
      const view = { left: screen.getByTestId('track-headers').getBoundingClientRect().right, right: area.getBoundingClientRect().right };
      for (const [kind, all] of Object.entries(kinds)) {
        const made = all();
        const shown = made.filter((r) => r.right > view.left && r.left < view.right);
        expect(shown.length, kind).toBeGreaterThan(1);
        // Consecutive ones stand this far apart.
        const gap = shown[1].left - shown[0].left;
        expect(Math.min(...shown.map((r) => r.left)), kind).toBeLessThanOrEqual(view.left + gap);
        expect(Math.max(...shown.map((r) => r.left)), kind).toBeGreaterThanOrEqual(view.right - gap);
        expect(made.length, kind).toBeLessThan(shown.length * 4);
      }
    };
    expectViewCovered();
    for (const at of [0.5, 0.999]) {
      area.scrollLeft = (area.scrollWidth - area.clientWidth) * at;
      await waitFor(async () => {
        await nextFrames(1);
        expectViewCovered();
      });
    }
  });

  it('presses map across the drawn content, ends included; nothing sticks out past its end', async () => {
    const seeks: number[] = [];
    render(
      <div style={{ width: 1056, height: 360 }}>
        <Timeline {...props((ms) => seeks.push(ms))} />
      </div>,
    );
    await new Promise((r) => requestAnimationFrame(() => r(null)));
    const area = screen.getByTestId('track-area');
    const content = screen.getByTestId('track-content');
    const rect = content.getBoundingClientRect();
    // The last marker and the zoom at 9 s reach the axis's end, and no further.
    expect(area.scrollWidth).toBe(screen.getByTestId('track-headers').offsetWidth + content.offsetWidth);
    const rulerY = rect.top + 10;
    press(area, rect.left + 1, rulerY);
    press(area, rect.left + content.offsetWidth * 0.25, rulerY);
    press(area, rect.left + content.offsetWidth - 3, rulerY);
    // 9950 ms of edited time (a 50 ms cut at the end): a quarter is 2488 ms.
    expect(seeks.filter((_, i) => i % 2 === 1)).toEqual([0, 2488, 10000]);

    // The hover line's label stays inside the clip at either end.
    const label = screen.getByTestId('hover-line').firstElementChild!;
    for (const x of [rect.left + 2, rect.right - 2]) {
      area.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: rulerY + 40, bubbles: true }));
      const box = label.getBoundingClientRect();
      expect(box.width).toBeGreaterThan(20);
      expect(box.left).toBeGreaterThanOrEqual(rect.left);
      expect(box.right).toBeLessThanOrEqual(rect.right);
    }
  });
});

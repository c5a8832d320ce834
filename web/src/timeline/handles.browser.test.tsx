// Every handle of the timeline can be grabbed wherever it stands, judged by the
// page's own hit testing in a real layout: the element under the pointer is the
// one a press reaches.
import '../index.css';

import { act, cleanup, render, screen } from '@testing-library/react';
import { page } from '@vitest/browser/context';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import type { Keyframe, Scene } from '../project/model/types';
import { Timeline } from './Timeline';
import type { TimelineProps } from './types';

const scene: Scene = { id: 's', sessionDir: '/s', type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: 10000, events: [] };

function props(overrides: Partial<TimelineProps> = {}): TimelineProps {
  return {
    scenes: [scene],
    currentTimeMs: 0,
    durationSecs: 10,
    isPlaying: false,
    aspectRatio: '16:9',
    keyframes: [],
    trimRange: { inTimeMs: 0, outTimeMs: 10000 },
    cuts: [],
    onSeek: vi.fn(),
    onPlayPauseToggle: vi.fn(),
    onKeyframesChange: vi.fn(),
    onTrimChange: vi.fn(),
    onCutsChange: vi.fn(),
    onAspectRatioChange: vi.fn(),
    onPreviewCut: vi.fn(),
    onClearPreview: vi.fn(),
    onGestureStart: vi.fn(),
    onGestureEnd: vi.fn(),
    ...overrides,
  };
}

const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

async function mount(p: TimelineProps) {
  const view = render(
    <div style={{ width: 1056, height: 360 }}>
      <Timeline {...p} />
    </div>,
  );
  await frame();
  const area = screen.getByTestId('track-area');
  const content = screen.getByTestId('track-content');
  return { ...view, area, content };
}

/** The x of a recording time on the page (no cuts, no scroll). */
function xOf(content: HTMLElement, timeMs: number): number {
  const rect = content.getBoundingClientRect();
  return rect.left + (timeMs / 10000) * rect.width;
}

/** A y inside the keyframe row (below the ruler, where the handles' layer lies). */
function rowY(area: HTMLElement): number {
  return area.getBoundingClientRect().top + 24 + 64 + 56 + 32;
}

/** Presses what lies under (x, y), moves by dx and lets go; returns what was pressed. */
function dragAt(x: number, y: number, dx: number): Element | null {
  const target = document.elementFromPoint(x, y);
  act(() => {
    target?.dispatchEvent(new PointerEvent('pointerdown', { clientX: x, clientY: y, button: 0, bubbles: true }));
    window.dispatchEvent(new PointerEvent('pointermove', { clientX: x + dx, clientY: y, bubbles: true }));
    window.dispatchEvent(new PointerEvent('pointerup', { clientX: x + dx, clientY: y, bubbles: true }));
  });
  return target;
}

const calls = (fn: unknown) => (fn as ReturnType<typeof vi.fn>).mock.calls;
const testId = (el: Element | null) => el?.closest('[data-testid]')?.getAttribute('data-testid') ?? null;

// Room for the whole 1056 px timeline inside the page.
beforeAll(() => page.viewport(1280, 800));
afterEach(cleanup);

describe('handles at the edges of the axis', () => {
  it('grabs the trim in handle at 0, inside the tracks and clear of the header column', async () => {
    const p = props();
    const { area, content } = await mount(p);
    const handle = screen.getByTestId('trim-in').getBoundingClientRect();
    expect(handle.left).toBeGreaterThanOrEqual(content.getBoundingClientRect().left);
    expect(handle.left).toBeGreaterThanOrEqual(screen.getByTestId('track-headers').getBoundingClientRect().right);
    const pressed = dragAt(xOf(content, 0) + 8, rowY(area), 105);
    expect(testId(pressed)).toBe('trim-in');
    // 1000 px for 10 s (the content fills the 1000 px view): 105 px are 1050 ms.
    expect(calls(p.onTrimChange).at(-1)![0]).toEqual({ inTimeMs: expect.closeTo(1050, -1), outTimeMs: 10000 });
  });

  it('grabs both handles where a selection starts at 0', async () => {
    const p = props();
    const { area, content } = await mount(p);
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyX', key: 'x', ctrlKey: true })));
    const start = xOf(content, 0);
    expect(testId(document.elementFromPoint(start + 12, rowY(area)))).toBe('trim-in');
    expect(testId(dragAt(start + 2, rowY(area), 100))).toBe('cut-selection-start');
  });

  it('grabs the trim out handle at the end without scrolling', async () => {
    const p = props();
    const { area, content } = await mount(p);
    const handle = screen.getByTestId('trim-out').getBoundingClientRect();
    expect(handle.right).toBeLessThanOrEqual(area.getBoundingClientRect().left + area.clientWidth + 0.5);
    const pressed = dragAt(xOf(content, 10000) - 8, rowY(area), -200);
    expect(testId(pressed)).toBe('trim-out');
    expect(calls(p.onTrimChange).at(-1)![0]).toEqual({ inTimeMs: 0, outTimeMs: expect.closeTo(8000, -1) });
  });

  it('grabs the left handle of a fresh Split Cut selection under the playhead', async () => {
    const p = props({ currentTimeMs: 3000 });
    const { area, content } = await mount(p);
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyX', key: 'x', ctrlKey: true })));
    const x = xOf(content, 3000);
    // The playhead stands exactly here, its grab strip around it.
    expect(Math.abs(screen.getByTestId('playhead').getBoundingClientRect().left - x)).toBeLessThan(1.5);
    const pressed = dragAt(x, rowY(area), 100);
    expect(testId(pressed)).toBe('cut-selection-start');
    expect(p.onSeek).not.toHaveBeenCalled();
    // Confirmed, the cut starts where the handle was dragged to: 100 px later.
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyX', key: 'x', ctrlKey: true })));
    const [[cuts]] = calls(p.onCutsChange);
    expect(cuts[0].startMs).toBeCloseTo(4000, -1);
    expect(cuts[0].endMs).toBe(5000);
  });

  it('grabs both handles where a selection ends at the end of the axis', async () => {
    const p = props({ currentTimeMs: 9000 });
    const { area, content } = await mount(p);
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyX', key: 'x', ctrlKey: true })));
    const end = xOf(content, 10000);
    expect(testId(document.elementFromPoint(end - 12, rowY(area)))).toBe('trim-out');
    const pressed = dragAt(end - 3, rowY(area), -50);
    expect(testId(pressed)).toBe('cut-selection-end');
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyX', key: 'x', ctrlKey: true })));
    expect(calls(p.onCutsChange)[0][0][0]).toMatchObject({ startMs: 9000, endMs: expect.closeTo(9500, -1) });
  });

  it('grabs a keyframe resize handle lying under the playhead; the knob still grabs the playhead', async () => {
    const kf: Keyframe = { id: 4, timeMs: 3000, durationMs: 3000, zoomScale: 2 };
    const p = props({ currentTimeMs: 3000, keyframes: [kf] });
    const { area, content } = await mount(p);
    const x = xOf(content, 3000);
    const keyframeRowY = area.getBoundingClientRect().top + 24 + 64 + 56 + 32;
    const pressed = dragAt(x, keyframeRowY, -100);
    expect(testId(pressed)).toBe('keyframe-4-start');
    expect(calls(p.onKeyframesChange).at(-1)![0]).toEqual([{ ...kf, timeMs: expect.closeTo(2000, -1), durationMs: expect.closeTo(4000, -1) }]);
    expect(p.onSeek).not.toHaveBeenCalled();

    const knob = dragAt(x, area.getBoundingClientRect().top + 5, 200);
    expect(knob?.getAttribute('title')).toBe('Drag Playhead across Timeline');
    expect(calls(p.onSeek).at(-1)![0]).toBeCloseTo(5000, -1);
  });
});

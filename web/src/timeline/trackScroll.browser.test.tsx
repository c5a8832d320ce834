// In a timeline too low for its rows (a 1280 x 800 window leaves it about
// 180 px), each header stays beside its row however the tracks scroll: by the
// wheel over the headers or over the rows, by focus and by keys.
import '../index.css';

import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { commands, page, userEvent } from '@vitest/browser/context';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import type { Scene } from '../project/model/types';
import { Timeline } from './Timeline';
import type { TimelineProps } from './types';

declare module '@vitest/browser/context' {
  interface BrowserCommands {
    wheelAt(x: number, y: number, deltaY: number): Promise<void>;
  }
}

const scene: Scene = { id: 's', sessionDir: '/s', type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: 60_000, events: [] };

const props: TimelineProps = {
  scenes: [scene],
  currentTimeMs: 0,
  durationSecs: 60,
  isPlaying: false,
  aspectRatio: '16:9',
  keyframes: [{ id: 1, timeMs: 2000, durationMs: 3000, zoomScale: 2 }],
  trimRange: { inTimeMs: 0, outTimeMs: 60_000 },
  cuts: [],
  onSeek: () => undefined,
  onPlayPauseToggle: () => undefined,
  onKeyframesChange: () => undefined,
  onTrimChange: () => undefined,
  onCutsChange: () => undefined,
  onAspectRatioChange: () => undefined,
  onPreviewCut: () => undefined,
  onClearPreview: () => undefined,
};

const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

async function mount() {
  render(
    <div style={{ width: 1048, height: 250, display: 'flex', flexDirection: 'column' }}>
      <Timeline {...props} />
    </div>,
  );
  await frame();
  const area = screen.getByTestId('track-area');
  const headers = screen.getByTestId('track-headers');
  const rows = [...screen.getByTestId('track-content').children].slice(0, 5);
  // The rows do not fit: there is something to scroll.
  expect(area.scrollHeight).toBeGreaterThan(area.clientHeight + 40);
  return { area, headers, rows };
}

/** Each header cell's top and bottom against its row's, in page px. */
function expectAligned(headers: HTMLElement, rows: Element[]) {
  const cells = [...headers.children];
  expect(cells).toHaveLength(rows.length);
  cells.forEach((cell, i) => {
    const a = cell.getBoundingClientRect();
    const b = rows[i].getBoundingClientRect();
    expect(Math.abs(a.top - b.top), `row ${i} top`).toBeLessThan(0.5);
    expect(Math.abs(a.bottom - b.bottom), `row ${i} bottom`).toBeLessThan(0.5);
  });
}

beforeAll(() => page.viewport(1280, 800));
afterEach(cleanup);

describe('headers and rows scroll as one', () => {
  it.each([
    ['over the headers', 20],
    ['over the rows', 400],
  ])('the wheel %s scrolls both, and back', async (_name, dx) => {
    const { area, headers, rows } = await mount();
    const view = area.getBoundingClientRect();
    const [x, y] = [view.left + dx, view.top + 100];
    await commands.wheelAt(x, y, 120);
    await waitFor(() => expect(area.scrollTop).toBeGreaterThan(40));
    await frame();
    expectAligned(headers, rows);
    await commands.wheelAt(x, y, -120);
    await waitFor(() => expect(area.scrollTop).toBe(0));
    expectAligned(headers, rows);
  });

  it('focusing the audio header brings its row into view with it; keys scroll both', async () => {
    const { area, headers, rows } = await mount();
    const mute = screen.getByTitle('Audio Track (Click to Mute)');
    mute.focus();
    await frame();
    expect(document.activeElement).toBe(mute);
    expect(area.scrollTop).toBeGreaterThan(40);
    const view = area.getBoundingClientRect();
    const shown = mute.getBoundingClientRect();
    expect(shown.top).toBeGreaterThanOrEqual(view.top);
    expect(shown.bottom).toBeLessThanOrEqual(view.bottom);
    expectAligned(headers, rows);
    // The header column stays at the area's left edge, not scrolled sideways.
    expect(headers.getBoundingClientRect().left).toBe(view.left);

    const before = area.scrollTop;
    await userEvent.keyboard('{ArrowUp}');
    await waitFor(() => expect(area.scrollTop).toBeLessThan(before));
    await frame();
    expectAligned(headers, rows);
  });

  it('scrolled sideways, the headers stay at the left edge and beside their rows', async () => {
    const { area, headers, rows } = await mount();
    area.scrollLeft = 500;
    area.scrollTop = 100;
    await frame();
    expect(area.scrollLeft).toBe(500);
    expect(headers.getBoundingClientRect().left).toBe(area.getBoundingClientRect().left);
    expectAligned(headers, rows);
  });
});

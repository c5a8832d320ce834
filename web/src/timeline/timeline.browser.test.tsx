import '../index.css';

import { cleanup, render, screen } from '@testing-library/react';
import { page } from '@vitest/browser/context';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Scene } from '../project/model/types';
import { extractAudioPeaks } from '../project/session/audioPeaks';
import { Timeline } from './Timeline';
import type { TimelineProps } from './types';

/** A mono 16-bit WAV file of the given samples (-1..1). */
function wavUrl(samples: number[], sampleRate = 8000): string {
  const data = new DataView(new ArrayBuffer(44 + samples.length * 2));
  const text = (offset: number, s: string) => [...s].forEach((c, i) => data.setUint8(offset + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  data.setUint32(4, 36 + samples.length * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  data.setUint32(16, 16, true);
  data.setUint16(20, 1, true);
  data.setUint16(22, 1, true);
  data.setUint32(24, sampleRate, true);
  data.setUint32(28, sampleRate * 2, true);
  data.setUint16(32, 2, true);
  data.setUint16(34, 16, true);
  text(36, 'data');
  data.setUint32(40, samples.length * 2, true);
  samples.forEach((v, i) => data.setInt16(44 + i * 2, Math.round(v * 32767), true));
  return URL.createObjectURL(new Blob([data.buffer], { type: 'audio/wav' }));
}

describe('extractAudioPeaks', () => {
  it('scales the loudest bucket of a real file to 1', async () => {
    // One second: quiet (0.1) then loud (0.5) halves.
    const samples = Array.from({ length: 8000 }, (_, i) => (i < 4000 ? 0.1 : 0.5) * Math.sin(i / 3));
    const peaks = await extractAudioPeaks(wavUrl(samples), 10);
    expect(peaks).toHaveLength(10);
    expect(Math.max(...peaks)).toBe(1);
    expect(peaks[0]).toBeGreaterThan(0.15);
    expect(peaks[0]).toBeLessThan(0.25);
  });

  it('gives zeros for a silent file', async () => {
    expect(await extractAudioPeaks(wavUrl(new Array(800).fill(0)), 8)).toEqual(new Array(8).fill(0));
  });

  it.each([
    ['an address that does not answer', 'http://127.0.0.1:9/missing.wav'],
    ['a body that is not audio', URL.createObjectURL(new Blob(['not audio at all']))],
  ])('gives an empty list for %s', async (_name, url) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await extractAudioPeaks(url)).toEqual([]);
    expect(log.mock.calls[0][0]).toBe('[Tavlet] Failed to extract real audio peaks:');
    log.mockRestore();
  });
});

describe('timeline in a real layout', () => {
  beforeAll(() => page.viewport(1600, 900));
  afterEach(cleanup);

  const scene: Scene = { id: 's', sessionDir: '/s', type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: 10000, events: [] };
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
    await new Promise((r) => requestAnimationFrame(() => r(null)));
    expect(screen.getByLabelText('Zoom scale')).toBeTruthy();
    expect(row.scrollWidth).toBeLessThanOrEqual(row.clientWidth);
    expect(row.dataset.compact).toBe('true');
    // Both readouts of the keyframe's zoom say the same.
    expect(row.textContent).toContain('1.85x');
    expect(screen.getByTestId('keyframe-1').textContent).toContain('Zoom 1.85x');
    // With room again, the buttons show their words.
    (view.container.firstElementChild as HTMLElement).style.width = '1500px';
    await new Promise((r) => setTimeout(r, 100));
    expect(row.dataset.compact).toBeUndefined();
    expect(row.scrollWidth).toBeLessThanOrEqual(row.clientWidth);
  });

  it('presses map across the drawn content, ends included, despite what sticks out past it', async () => {
    const seeks: number[] = [];
    render(
      <div style={{ width: 1056, height: 360 }}>
        <Timeline {...props((ms) => seeks.push(ms))} />
      </div>,
    );
    await new Promise((r) => requestAnimationFrame(() => r(null)));
    const area = screen.getByTestId('track-area');
    const rect = area.getBoundingClientRect();
    const content = area.firstElementChild as HTMLElement;
    // The last marker sticks out past the axis's end.
    expect(area.scrollWidth).toBeGreaterThan(content.offsetWidth);
    const rulerY = rect.top + 10;
    press(area, rect.left + 1, rulerY);
    press(area, rect.left + content.offsetWidth * 0.25, rulerY);
    press(area, rect.left + content.offsetWidth - 3, rulerY);
    // 9950 ms of edited time (a 50 ms cut at the end): a quarter is 2488 ms.
    expect(seeks.filter((_, i) => i % 2 === 1)).toEqual([0, 2488, 10000]);
  });
});

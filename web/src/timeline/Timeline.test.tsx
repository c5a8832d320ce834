// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc } from '../api/fakeIpc.test-support';
import type { FakeIpc } from '../api/fakeIpc.test-support';
import type { Cut, Keyframe, Scene } from '../project/model/types';
import { Timeline } from './Timeline';
import type { TimelineProps } from './types';

const toast = vi.hoisted(() => ({ error: vi.fn(), loading: vi.fn(() => 'toast-id'), success: vi.fn(), info: vi.fn(), dismiss: vi.fn() }));
vi.mock('sonner', () => ({ toast }));

// The tracks' content is laid out at x = 100 on the page, 1000 px wide, not scrolled.
const AREA_LEFT = 100;
const AREA_WIDTH = 1000;

const scene = (id: string, sessionDir: string, durationMs: number): Scene => ({
  id,
  sessionDir,
  type: 'record',
  videoSrc: '',
  audioSrc: '',
  webcamSrc: '',
  durationMs,
  events: [],
});

function props(overrides: Partial<TimelineProps> = {}): TimelineProps {
  return {
    scenes: [scene('a', '/sessions/one', 10000)],
    currentTimeMs: 0,
    durationSecs: 10,
    isPlaying: false,
    aspectRatio: '16:9',
    keyframes: [],
    trimRange: { inTimeMs: 0, outTimeMs: 10000 },
    cuts: [],
    onPlayPauseToggle: vi.fn(),
    onSeek: vi.fn(),
    onKeyframesChange: vi.fn(),
    onTrimChange: vi.fn(),
    onCutsChange: vi.fn(),
    onAspectRatioChange: vi.fn(),
    onPreviewCut: vi.fn(),
    onClearPreview: vi.fn(),
    onUndo: vi.fn(),
    onGestureStart: vi.fn(),
    onGestureEnd: vi.fn(),
    ...overrides,
  };
}

function renderTimeline(p: TimelineProps) {
  const view = render(<Timeline {...p} />);
  const area = screen.getByTestId('track-area');
  const content = screen.getByTestId('track-content');
  content.getBoundingClientRect = () => ({ left: AREA_LEFT, top: 0, width: AREA_WIDTH, height: 300, right: AREA_LEFT + AREA_WIDTH, bottom: 300, x: AREA_LEFT, y: 0, toJSON: () => ({}) });
  return { ...view, area };
}

const calls = (fn: unknown) => (fn as ReturnType<typeof vi.fn>).mock.calls;

let ipc: FakeIpc;
beforeEach(() => {
  ipc = installFakeIpc();
  Object.values(toast).forEach((f) => f.mockClear());
});
afterEach(cleanup);

describe('scrubbing', () => {
  it.each([
    ['within 4 px of the right edge seeks to the end', AREA_LEFT + AREA_WIDTH - 3, [], 10000],
    ['within 4 px of the left edge seeks to 0', AREA_LEFT + 3, [], 0],
    ['the right edge with a cut inside is still the end', AREA_LEFT + 998, [{ id: 'c', startMs: 2000, endMs: 4000, cutType: 'manual' }], 10000],
    ['on a cut marker seeks to the cut end', AREA_LEFT + 250, [{ id: 'c', startMs: 2000, endMs: 4000, cutType: 'manual' }], 4000],
  ])('a press %s', (_name, x, cuts, seek) => {
    const p = props({ cuts: cuts as Cut[] });
    const { area } = renderTimeline(p);
    fireEvent.pointerDown(area, { clientX: x, button: 0 });
    expect(calls(p.onSeek)[0]).toEqual([seek]);
    fireEvent.pointerUp(window, { clientX: x });
  });

  it('a 20-move scrub sends 21 scrub events and ends with a seek to the release point', () => {
    const p = props({ isPlaying: true });
    const { area } = renderTimeline(p);
    const sent: number[] = [];
    const listener = (e: Event) => sent.push((e as CustomEvent<{ timeMs: number }>).detail.timeMs);
    window.addEventListener('studio-scrub-time', listener);

    fireEvent.pointerDown(area, { clientX: AREA_LEFT + 100, button: 2 });
    for (let i = 1; i <= 20; i++) fireEvent.pointerMove(window, { clientX: AREA_LEFT + 100 + i * 10 });
    // A report from the preview while dragging does not pull the playhead back.
    act(() => void window.dispatchEvent(new CustomEvent('player-time-update', { detail: { timeMs: 0 } })));
    expect(screen.getByTestId('playhead').style.left).toBe('30%');
    fireEvent.pointerUp(window, { clientX: AREA_LEFT + 500 });
    window.removeEventListener('studio-scrub-time', listener);

    expect(sent).toHaveLength(21);
    expect(sent[0]).toBe(1000);
    expect(sent[20]).toBe(3000);
    expect(p.onPlayPauseToggle).toHaveBeenCalledTimes(1);
    expect(calls(p.onSeek).at(-1)).toEqual([5000]);
  });

  it('ignores the middle button', () => {
    const p = props();
    const { area } = renderTimeline(p);
    fireEvent.pointerDown(area, { clientX: AREA_LEFT + 100, button: 1 });
    expect(p.onSeek).not.toHaveBeenCalled();
  });
});

describe('playback', () => {
  it.each([
    ['100 ms before the end restarts from 0', 9900, [[0]]],
    ['200 ms before the end just plays', 9800, []],
  ])('Space %s', (_name, current, seeks) => {
    const p = props({ currentTimeMs: current });
    renderTimeline(p);
    fireEvent.keyDown(window, { code: 'Space', key: ' ' });
    expect(calls(p.onSeek)).toEqual(seeks);
    expect(p.onPlayPauseToggle).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['before the in point starts at it', 500, [[2000]]],
    ['inside the range just plays', 4000, []],
    ['at the out point starts at the in point', 8000, [[2000]]],
    ['past the out point too', 9500, [[2000]]],
  ])('with a trim range, Space %s', (_name, current, seeks) => {
    const p = props({ currentTimeMs: current, trimRange: { inTimeMs: 2000, outTimeMs: 8000 } });
    renderTimeline(p);
    fireEvent.keyDown(window, { code: 'Space', key: ' ' });
    expect(calls(p.onSeek)).toEqual(seeks);
    expect(p.onPlayPauseToggle).toHaveBeenCalledTimes(1);
  });

  it('dims what the trim leaves out and reads the exported length and time', () => {
    renderTimeline(
      props({ currentTimeMs: 5000, trimRange: { inTimeMs: 2000, outTimeMs: 8000 }, cuts: [{ id: 'c', startMs: 3000, endMs: 4000, cutType: 'manual' }] }),
    );
    // 10 s with 1 s cut: the in point at 2/9 of the axis, the out point at 7/9.
    expect(parseFloat(screen.getByTestId('trim-dim-before').style.width)).toBeCloseTo(100 * (2 / 9), 3);
    expect(parseFloat(screen.getByTestId('trim-dim-after').style.left)).toBeCloseTo(100 * (7 / 9), 3);
    expect(screen.getByText('/ 00:05.0')).toBeTruthy();
    // 5 s on the recording is 4 s edited, 2 s after the in point.
    expect(screen.getByTestId('timeline-readout').textContent).toBe('00:02.0');
  });

  it.each([
    ['past the out point reads the exported length', 9500, '00:05.0'],
    ['before the in point reads 0', 1000, '00:00.0'],
  ])('a playhead %s, never a time past the end', (_name, current, readout) => {
    renderTimeline(
      props({ currentTimeMs: current, trimRange: { inTimeMs: 2000, outTimeMs: 8000 }, cuts: [{ id: 'c', startMs: 3000, endMs: 4000, cutType: 'manual' }] }),
    );
    expect(screen.getByText('/ 00:05.0')).toBeTruthy();
    expect(screen.getByTestId('timeline-readout').textContent).toBe(readout);
  });

  it('an untrimmed project dims nothing', () => {
    renderTimeline(props());
    expect(screen.queryByTestId('trim-dim-before')).toBeNull();
    expect(screen.queryByTestId('trim-dim-after')).toBeNull();
  });

  it('a position inside a cut shows the edited time of the cut start', () => {
    renderTimeline(props({ currentTimeMs: 3000, cuts: [{ id: 'c', startMs: 2000, endMs: 4000, cutType: 'manual' }] }));
    expect(screen.getByTestId('timeline-readout').textContent).toBe('00:02.0');
    expect(screen.getByTestId('playhead').style.left).toBe('25%');
  });
});

describe('cutting', () => {
  it('Ctrl+X twice makes one two-second manual cut at the current position', () => {
    const p = props({ currentTimeMs: 3000 });
    renderTimeline(p);
    fireEvent.keyDown(window, { code: 'KeyX', key: 'x', ctrlKey: true });
    expect(screen.getByText('Selected Area')).toBeTruthy();
    fireEvent.keyDown(window, { code: 'KeyX', key: 'x', ctrlKey: true });
    expect(calls(p.onCutsChange)).toHaveLength(1);
    const [cuts, options] = calls(p.onCutsChange)[0];
    expect(cuts).toEqual([{ id: expect.any(String), startMs: 3000, endMs: 5000, cutType: 'manual' }]);
    expect(options).toBeUndefined();
    expect(screen.queryByTestId('cut-selection')).toBeNull();
    // The confirmed selection ends, and with it any range it previewed.
    expect(p.onClearPreview).toHaveBeenCalledTimes(1);
  });

  it('keys typed into a field are left alone', () => {
    const p = props();
    renderTimeline(p);
    const input = document.createElement('input');
    document.body.appendChild(input);
    fireEvent.keyDown(input, { code: 'KeyX', key: 'x', ctrlKey: true });
    fireEvent.keyDown(input, { code: 'Space', key: ' ' });
    expect(screen.queryByTestId('cut-selection')).toBeNull();
    expect(p.onPlayPauseToggle).not.toHaveBeenCalled();
    input.remove();
  });
});

describe('keyframe selection and cut markers', () => {
  const kf: Keyframe = { id: 3, timeMs: 1000, durationMs: 6000, zoomScale: 2 };

  it('Smart Zoom selects the new keyframe, which Delete then removes', () => {
    const p = props({ currentTimeMs: 10000, keyframes: [kf] });
    const { rerender } = renderTimeline(p);
    fireEvent.keyDown(window, { code: 'Delete', key: 'Delete' }); // nothing selected yet
    fireEvent.click(screen.getByText('Smart Zoom'));
    const [[added]] = calls(p.onKeyframesChange);
    expect(added.map((k: Keyframe) => k.timeMs)).toEqual([1000, 7000]);
    rerender(<Timeline {...p} keyframes={added} />);
    expect(screen.getByLabelText('Zoom scale')).toBeTruthy();
    fireEvent.keyDown(window, { code: 'Backspace', key: 'Backspace' });
    expect(calls(p.onKeyframesChange)).toHaveLength(2);
    expect(calls(p.onKeyframesChange)[1][0]).toEqual([kf]);
  });

  it('Escape closes the keyframe panel; Delete in a field removes nothing', () => {
    const p = props({ keyframes: [kf] });
    renderTimeline(p);
    fireEvent.pointerDown(screen.getByTestId('keyframe-3'), { clientX: 150, clientY: 50, button: 0 });
    fireEvent.pointerUp(window, { clientX: 150, clientY: 50 });
    const slider = screen.getByLabelText('Zoom scale');
    fireEvent.keyDown(slider, { code: 'Delete', key: 'Delete' });
    expect(p.onKeyframesChange).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { code: 'Escape', key: 'Escape' });
    expect(screen.queryByLabelText('Zoom scale')).toBeNull();
  });

  it('a press on a cut marker does not scrub; its button restores the cut', () => {
    const cuts: Cut[] = [
      { id: 'a', startMs: 1000, endMs: 2000, cutType: 'manual' },
      { id: 'b', startMs: 5000, endMs: 6000, cutType: 'mouse_silence' },
    ];
    const p = props({ cuts });
    renderTimeline(p);
    const marker = screen.getByTestId('cut-b');
    expect(marker.title).toBe('Cut With Mouse (00:01.0)');
    fireEvent.pointerDown(marker, { clientX: 500, button: 0 });
    expect(p.onSeek).not.toHaveBeenCalled();
    fireEvent.click(marker.querySelector('button[title="Restore cut footage"]')!);
    expect(calls(p.onCutsChange)).toEqual([[[cuts[0]]]]);
  });
});

describe('track rows and their headers', () => {
  it('the header column lies inside the scrolling track area, one cell per row at its height', () => {
    renderTimeline(props());
    const area = screen.getByTestId('track-area');
    const headers = screen.getByTestId('track-headers');
    // One scrolling element holds both: they cannot scroll apart.
    expect(area.contains(headers)).toBe(true);
    expect(headers.contains(screen.getByTestId('track-content'))).toBe(false);
    const heightOf = (el: Element) => (el as HTMLElement).style.height || (el.firstElementChild as HTMLElement).style.height;
    const rows = [...screen.getByTestId('track-content').children].slice(0, 5).map(heightOf);
    const cells = [...headers.children].map(heightOf);
    expect(cells).toEqual(rows);
    expect(cells).toEqual(['24px', '64px', '56px', '64px', '64px']);
  });

  it('a press on the header column seeks nothing; the audio header dims the audio row', () => {
    const p = props();
    renderTimeline(p);
    fireEvent.pointerDown(screen.getByTestId('track-headers'), { clientX: 20, button: 0 });
    fireEvent.pointerUp(window, { clientX: 20 });
    expect(p.onSeek).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTitle('Audio Track (Click to Mute)'));
    expect(screen.getByTitle('Audio Track (Muted - Click to Unmute)')).toBeTruthy();
    expect(screen.getByTestId('waveform').className).toContain('opacity-25');
  });

  it('draws nothing past the end: a zoom running past it ends there, one starting after it is left out', () => {
    const keyframes: Keyframe[] = [
      { id: 1, timeMs: 9000, durationMs: 3000, zoomScale: 2 },
      { id: 2, timeMs: 10500, durationMs: 1000, zoomScale: 2 },
    ];
    renderTimeline(props({ keyframes }));
    // 10 s on the 1000 px view.
    expect(screen.getByTestId('keyframe-1').style).toMatchObject({ left: '900px', width: '100px' });
    expect(screen.queryByTestId('keyframe-2')).toBeNull();
    expect(screen.getByTestId('keyframe-1-label').textContent).toBe('Zoom 2.0x');
  });
});

describe('keyframe and trim drags', () => {
  const kf: Keyframe = { id: 7, timeMs: 2000, durationMs: 3000, zoomScale: 1.85, focalXRatio: 0.4, focalYRatio: 0.6 };

  it('a keyframe dragged 100 px up zooms to 3.4, as one gesture', () => {
    const p = props({ keyframes: [kf] });
    renderTimeline(p);
    const block = screen.getByTestId('keyframe-7');
    fireEvent.pointerDown(block, { clientX: 400, clientY: 200, button: 0 });
    for (let i = 1; i <= 50; i++) fireEvent.pointerMove(window, { clientX: 400, clientY: 200 - i * 2 });
    fireEvent.pointerUp(window, { clientX: 400, clientY: 100 });

    expect(p.onSeek).not.toHaveBeenCalled(); // the press does not scrub
    expect(p.onGestureStart).toHaveBeenCalledTimes(1);
    expect(p.onGestureEnd).toHaveBeenCalledTimes(1);
    const reports = calls(p.onKeyframesChange);
    expect(reports).toHaveLength(50);
    expect(reports.every(([, o]) => o?.transient === true)).toBe(true);
    expect(reports.at(-1)![0]).toEqual([{ ...kf, zoomScale: 3.4 }]);
    // The gesture opens before its first step.
    expect((p.onGestureStart as ReturnType<typeof vi.fn>).mock.invocationCallOrder[0]).toBeLessThan(
      (p.onKeyframesChange as ReturnType<typeof vi.fn>).mock.invocationCallOrder[0],
    );
  });

  it('a slider drag is one gesture; a slider key press is one plain change', () => {
    const p = props({ keyframes: [kf] });
    renderTimeline(p);
    fireEvent.pointerDown(screen.getByTestId('keyframe-7'), { clientX: 300, clientY: 50, button: 0 });
    fireEvent.pointerUp(window, { clientX: 300, clientY: 50 });
    const slider = screen.getByLabelText('Zoom scale');
    fireEvent.pointerDown(slider, { clientX: 10 });
    ['2.5', '3', '3.5'].forEach((value) => fireEvent.change(slider, { target: { value } }));
    fireEvent.pointerUp(window, { clientX: 10 });
    fireEvent.change(slider, { target: { value: '3.6' } });

    const reports = calls(p.onKeyframesChange).map(([list, o]) => [list[0].zoomScale, o?.transient ?? false]);
    expect(reports).toEqual([
      [2.5, true],
      [3, true],
      [3.5, true],
      [3.6, false],
    ]);
    expect(p.onGestureStart).toHaveBeenCalledTimes(1);
    expect(p.onGestureEnd).toHaveBeenCalledTimes(1);
  });

  it('the trim in handle stops 1000 ms before the out point', () => {
    const p = props({ trimRange: { inTimeMs: 1000, outTimeMs: 5000 } });
    renderTimeline(p);
    // 1000 px for 10 s: 10 ms per pixel.
    fireEvent.pointerDown(screen.getByTestId('trim-in'), { clientX: 200, button: 0 });
    fireEvent.pointerMove(window, { clientX: 300 });
    fireEvent.pointerMove(window, { clientX: 900 });
    fireEvent.pointerUp(window, { clientX: 900 });
    const reports = calls(p.onTrimChange).map(([range]) => range);
    expect(reports).toEqual([
      { inTimeMs: 2000, outTimeMs: 5000 },
      { inTimeMs: 4000, outTimeMs: 5000 },
    ]);
    expect(p.onGestureStart).toHaveBeenCalledTimes(1);
    expect(p.onSeek).not.toHaveBeenCalled();
  });
});

describe('Trim Silence', () => {
  const manual: Cut = { id: 'm', startMs: 500, endMs: 800, cutType: 'manual' };

  function pendingTrim() {
    let answer!: (value: unknown) => void;
    ipc.answers.set('run_smart_trim', () => new Promise((resolve) => (answer = resolve)));
    return (value: unknown) => act(async () => answer(value));
  }

  it('merges into the cuts current on arrival, placed at the analysed scene', async () => {
    const resolve = pendingTrim();
    const p = props({ scenes: [scene('a', '/s/one', 4000), scene('b', '/s/two', 6000)], cuts: [] });
    const { rerender } = renderTimeline(p);
    fireEvent.click(screen.getByText('Trim Silence'));
    expect(screen.getByText('Trimming...').closest('button')!.disabled).toBe(true);
    expect(ipc.calls.at(-1)).toEqual({
      cmd: 'run_smart_trim',
      args: { dirPath: '/s/two', cutActiveMouseSilence: true, minSilenceDurationMs: 480, paddingBeforeMs: 140, paddingAfterMs: 180 },
    });
    // A cut made while the analysis runs.
    rerender(<Timeline {...p} cuts={[manual]} />);
    await resolve({ cuts: [{ id: 'smart_cut_1', startMs: 1000, endMs: 2000, cutType: 'mouse_silence' }] });

    expect(calls(p.onCutsChange)).toEqual([
      [[manual, { id: 'smart_cut_1', startMs: 5000, endMs: 6000, cutType: 'dead_silence' }]],
    ]);
    expect(toast.success).toHaveBeenCalledWith('Silence Trim Complete! 1 silent gaps cut (~1.3s removed).', {
      id: 'toast-id',
      duration: 4000,
    });
    expect(screen.getByText('Trim Silence').closest('button')!.disabled).toBe(false);
  });

  it.each([
    ['another project', [scene('x', '/s/other', 10000)]],
    ['the same session reopened as a new scene', [scene('c', '/s/one', 10000)]],
    ['a scene put in front of the analysed one', [scene('z', '/s/zero', 2000), scene('a', '/s/one', 10000)]],
  ])('a result that arrives after %s was opened is dropped', async (_name, opened) => {
    const resolve = pendingTrim();
    const p = props({ scenes: [scene('a', '/s/one', 10000)] });
    const { rerender } = renderTimeline(p);
    fireEvent.click(screen.getByText('Trim Silence'));
    rerender(<Timeline {...p} scenes={opened as Scene[]} />);
    await resolve({ cuts: [{ id: 'smart_cut_1', startMs: 1000, endMs: 2000, cutType: 'dead_silence' }] });
    expect(p.onCutsChange).not.toHaveBeenCalled();
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.dismiss).toHaveBeenCalledWith('toast-id');
    expect(screen.getByText('Trim Silence').closest('button')!.disabled).toBe(false);
  });

  it.each([
    ['an empty result keeps the cuts', { cuts: [] }, 'info', 'No long silence detected to trim in this recording.'],
    ['a failure keeps the cuts', new Error('no such folder'), 'error', 'Trim Silence failed: no such folder'],
  ])('%s', async (_name, outcome, kind, text) => {
    if (outcome instanceof Error) ipc.answers.set('run_smart_trim', () => Promise.reject(outcome));
    else ipc.answers.set('run_smart_trim', () => Promise.resolve(outcome));
    const p = props();
    renderTimeline(p);
    await act(async () => fireEvent.click(screen.getByText('Trim Silence')));
    expect(p.onCutsChange).not.toHaveBeenCalled();
    expect(toast[kind as 'info' | 'error'].mock.calls[0][0]).toBe(text);
  });

  it('without a session folder asks nothing', () => {
    const p = props({ scenes: [scene('a', '', 10000)] });
    renderTimeline(p);
    fireEvent.click(screen.getByText('Trim Silence'));
    expect(toast.error).toHaveBeenCalledWith('No active recording session found for Smart Trim.');
    expect(ipc.calls).toEqual([]);
  });
});

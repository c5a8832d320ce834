// Keys in a real page: the editor's shortcuts give way to an open dialog and
// to the focused control that takes the key, and the editor's actions aim at
// the playhead the user sees, paused or playing. The keys are typed through
// the browser (real key events, with the browser's own button activation).
import '../index.css';

import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { page, userEvent } from '@vitest/browser/context';
import { useState, useSyncExternalStore } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../api/fakeIpc.test-support';
import { dispatchWindowEvent } from '../api/windowEvents';
import type { Keyframe, Scene } from '../project/model/types';
import { fakeDeps, openProjectState } from '../project/state/editorDeps.test-support';
import { createEditorStore, type EditorStore } from '../project/state/store';
import { Dialog } from '../ui/Dialog';
import { Timeline } from './Timeline';

const scene: Scene = { id: 's', sessionDir: '/s', type: 'record', videoSrc: '', audioSrc: '', webcamSrc: '', durationMs: 10000, events: [] };

/** The timeline wired to a real editor store, as the shell wires it, with an optional dialog over it. */
function Editor({ store, dialogButton }: { store: EditorStore; dialogButton?: () => void }) {
  const s = useSyncExternalStore(store.subscribe, store.getState);
  const a = store.actions;
  const [dialogOpen, setDialogOpen] = useState(dialogButton !== undefined);
  return (
    <div style={{ width: 1200, height: 400 }}>
      <Timeline
        scenes={s.scenes}
        currentTimeMs={s.currentTimeMs}
        durationSecs={10}
        isPlaying={s.isPlaying}
        aspectRatio="16:9"
        keyframes={s.keyframes}
        trimRange={s.trimRange}
        cuts={s.cuts}
        canUndo={s.undoStack.length > 0}
        canRedo={s.redoStack.length > 0}
        onPlayPauseToggle={a.togglePlay}
        onSeek={a.seek}
        onKeyframesChange={a.setKeyframes}
        onTrimChange={a.setTrimRange}
        onCutsChange={a.setCuts}
        onAspectRatioChange={a.setAspectRatio}
        onPreviewCut={(startMs, endMs) => a.previewCut({ startMs, endMs })}
        onClearPreview={a.clearPreview}
        onUndo={a.undo}
        onRedo={a.redo}
        onGestureStart={a.beginGesture}
        onGestureEnd={a.commitGesture}
      />
      <Dialog open={dialogOpen} onClose={() => setDialogOpen(false)} title="Settings">
        <button type="button" onClick={dialogButton}>
          Apply
        </button>
      </Dialog>
    </div>
  );
}

function mount(overrides: Parameters<typeof openProjectState>[0] = {}, dialogButton?: () => void) {
  const store = createEditorStore(fakeDeps(), openProjectState({ scenes: [scene], trimRange: { inTimeMs: 0, outTimeMs: 10000 }, ...overrides }));
  const detach = store.attach();
  render(<Editor store={store} dialogButton={dialogButton} />);
  return { store, detach };
}

/** What the preview reports while it plays: its clock. */
// The runner gives a click one second by default; a playing timeline on a
// loaded two-core machine can take longer to answer it.
const click = (element: Element) => userEvent.click(element, { timeout: 10_000 });

const clockAt = (timeMs: number) => act(() => dispatchWindowEvent('player-time-update', { timeMs }));

let stops: (() => void)[] = [];
beforeAll(() => page.viewport(1280, 800));
beforeEach(() => {
  installFakeIpc();
  stops = [];
});
afterEach(() => {
  cleanup();
  stops.forEach((stop) => stop());
});

describe('keys and dialogs', () => {
  it('Space on a focused dialog button presses it; Space, Delete and Ctrl+Z leave the timeline behind alone', async () => {
    const kf: Keyframe = { id: 2, timeMs: 1000, durationMs: 2000, zoomScale: 2 };
    const pressed = vi.fn();
    const { store, detach } = mount({ keyframes: [kf], cuts: [] }, pressed);
    stops.push(detach);
    store.actions.setCuts([{ id: 'c', startMs: 100, endMs: 200, cutType: 'manual' }]);
    const apply = screen.getByRole('button', { name: 'Apply' });
    await waitFor(() => expect(document.activeElement).not.toBe(document.body));
    apply.focus();

    await userEvent.keyboard(' ');
    expect(pressed).toHaveBeenCalledTimes(1);
    expect(store.getState().isPlaying).toBe(false);

    await userEvent.keyboard('{Delete}');
    await userEvent.keyboard('{Control>}z{/Control}');
    await userEvent.keyboard('{Control>}x{/Control}');
    expect(store.getState().cuts.map((c) => c.id)).toEqual(['c']);
    expect(store.getState().keyframes).toEqual([kf]);
    expect(screen.queryByTestId('cut-selection')).toBeNull();
  });

  it('Space on a focused timeline button presses that button, elsewhere it plays', async () => {
    const { store, detach } = mount({ currentTimeMs: 6000, keyframes: [] });
    stops.push(detach);
    screen.getByText('Smart Zoom').closest('button')!.focus();
    await userEvent.keyboard(' ');
    expect(store.getState().keyframes.map((k) => k.timeMs)).toEqual([3000]);
    expect(store.getState().isPlaying).toBe(false);

    (document.activeElement as HTMLElement).blur();
    await userEvent.keyboard(' ');
    expect(store.getState().isPlaying).toBe(true);

    // A button clicked with the mouse keeps no focus: Space goes on toggling playback.
    await click(screen.getByText('Smart Zoom'));
    expect(store.getState().keyframes).toHaveLength(2);
    await userEvent.keyboard(' ');
    expect(store.getState().isPlaying).toBe(false);
    expect(store.getState().keyframes).toHaveLength(2);
  });
});

describe('actions aim at the playhead shown', () => {
  it('after play and pause, Split Cut and Smart Zoom act where playback stopped', async () => {
    const { store, detach } = mount({ currentTimeMs: 0 });
    stops.push(detach);
    await click(screen.getByTitle('Play (Space)'));
    expect(store.getState().isPlaying).toBe(true);
    for (const t of [40, 1200, 2600, 5000]) clockAt(t);
    (document.activeElement as HTMLElement | null)?.blur();
    await userEvent.keyboard(' ');
    expect(store.getState()).toMatchObject({ isPlaying: false, currentTimeMs: 5000 });
    expect(screen.getByTestId('timeline-readout').textContent).toBe('00:05.0');

    await userEvent.keyboard('{Control>}x{/Control}');
    await userEvent.keyboard('{Control>}x{/Control}');
    expect(store.getState().cuts).toEqual([{ id: expect.any(String), startMs: 5000, endMs: 7000, cutType: 'manual' }]);
    // The cut removed what stood under the playhead: it now stands on the first frame after the cut.
    expect(store.getState().currentTimeMs).toBe(7000);

    await click(screen.getByText('Smart Zoom'));
    expect(store.getState().keyframes.map((k) => k.timeMs)).toEqual([4000]);
  });

  it('while playing, Smart Zoom aims at the playing clock', async () => {
    const { store, detach } = mount({ currentTimeMs: 0 });
    stops.push(detach);
    act(() => store.actions.togglePlay());
    clockAt(7500);
    await click(screen.getByText('Smart Zoom'));
    expect(store.getState().keyframes.map((k) => k.timeMs)).toEqual([4500]);
  });

  it('a previewed cut range ends with its selection, confirmed by key', async () => {
    const { store, detach } = mount({ currentTimeMs: 2000 });
    stops.push(detach);
    await userEvent.keyboard('{Control>}x{/Control}');
    await click(screen.getByText('Preview'));
    expect(store.getState().previewCutRange).toEqual({ startMs: 2000, endMs: 4000 });
    (document.activeElement as HTMLElement | null)?.blur();
    await userEvent.keyboard('{Control>}x{/Control}');
    expect(store.getState().previewCutRange).toBeNull();
  });
});

describe('redo', () => {
  it('Ctrl+Shift+Z and Ctrl+Y bring back what Ctrl+Z took, one gesture at a time; a new edit ends it', async () => {
    const { store, detach } = mount({ currentTimeMs: 1000 });
    stops.push(detach);
    const cutsNow = () => store.getState().cuts.map((c) => [c.startMs, c.endMs]);
    // Two cuts, one Split Cut each (Ctrl+X twice).
    for (const at of [1000, 6000]) {
      act(() => store.actions.seek(at));
      await userEvent.keyboard('{Control>}x{/Control}{Control>}x{/Control}');
    }
    expect(cutsNow()).toEqual([[1000, 3000], [6000, 8000]]);

    await userEvent.keyboard('{Control>}z{/Control}');
    await userEvent.keyboard('{Control>}z{/Control}');
    expect(cutsNow()).toEqual([]);
    await userEvent.keyboard('{Control>}{Shift>}z{/Shift}{/Control}');
    expect(cutsNow()).toEqual([[1000, 3000]]);
    await userEvent.keyboard('{Control>}y{/Control}');
    expect(cutsNow()).toEqual([[1000, 3000], [6000, 8000]]);
    expect(screen.getByLabelText('Redo')).toHaveProperty('disabled', true);

    await userEvent.keyboard('{Control>}z{/Control}');
    expect(screen.getByLabelText('Redo')).toHaveProperty('disabled', false);
    await click(screen.getByText('Smart Zoom'));
    await userEvent.keyboard('{Control>}y{/Control}');
    expect(cutsNow()).toEqual([[1000, 3000]]);
    expect(screen.getByLabelText('Redo')).toHaveProperty('disabled', true);
  });
});

describe('the rows and the toolbar through a cut and its undo', () => {
  it('markers stand where their cuts are on the axis, the toolbar shows one set of buttons in place, and what reaches the edges of the rows takes a press where it shows', async () => {
    const { store, detach } = mount({ currentTimeMs: 2000, cuts: [{ id: 'm', startMs: 8000, endMs: 8500, cutType: 'manual' }] });
    stops.push(detach);
    const content = screen.getByTestId('track-content');
    /** The page x of the marker's line, and where a recording time is drawn when the axis holds `editedMs`. */
    const lineX = () => {
      const box = screen.getByTestId('cut-m').firstElementChild!.getBoundingClientRect();
      return box.left + box.width / 2;
    };
    const placeX = (editedAtMs: number, editedMs: number) => {
      const box = content.getBoundingClientRect();
      return box.left + (box.width * editedAtMs) / editedMs;
    };
    const buttonNames = () => screen.getAllByRole('button').map((b) => b.getAttribute('aria-label') ?? b.textContent?.trim());
    const splitBox = screen.getByRole('button', { name: 'Split Cut' }).getBoundingClientRect();
    expect(lineX()).toBeCloseTo(placeX(8000, 9500), 0);

    await userEvent.keyboard('{Control>}x{/Control}');
    await waitFor(() => expect(buttonNames()).toContain('Confirm Cut'));
    expect(buttonNames()).not.toContain('Split Cut');
    expect(screen.getByRole('button', { name: 'Confirm Cut' }).getBoundingClientRect().left).toBe(splitBox.left);

    await userEvent.keyboard('{Control>}x{/Control}');
    await waitFor(() => expect(store.getState().cuts).toHaveLength(2));
    expect(buttonNames()).not.toContain('Confirm Cut');
    expect(screen.getByRole('button', { name: 'Split Cut' }).getBoundingClientRect()).toEqual(splitBox);
    // 2 s cut at 2 s: the marker's cut now starts 6 s into 7.5 edited seconds.
    await waitFor(() => expect(lineX()).toBeCloseTo(placeX(6000, 7500), 0));

    await userEvent.keyboard('{Control>}z{/Control}');
    await waitFor(() => expect(store.getState().cuts).toHaveLength(1));
    await waitFor(() => expect(lineX()).toBeCloseTo(placeX(8000, 9500), 0));

    // Each of these shows where it stands and takes the press there.
    const hit = (element: Element) => {
      const box = element.getBoundingClientRect();
      const found = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return found === element || element.contains(found);
    };
    await userEvent.hover(screen.getByTestId('cut-m'));
    const restore = await waitFor(() => screen.getByRole('button', { name: 'Restore cut footage' }));
    expect(hit(restore)).toBe(true);
    expect(hit(screen.getByTestId('playhead').lastElementChild!)).toBe(true);
    expect(hit(screen.getByTestId('trim-out'))).toBe(true);
    expect(hit(screen.getByRole('button', { name: 'Trim Silence' }))).toBe(true);
  });
});

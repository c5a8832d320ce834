// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { EditWorkspace } from './EditWorkspace';

const COLUMN_HEIGHT = 500;

function Harness(props: { timeline?: boolean; initial?: number; onChange?: (ratio: number) => void }) {
  const [ratio, setRatio] = useState(props.initial ?? 58);
  return (
    <EditWorkspace
      previewSplitRatio={ratio}
      onPreviewSplitRatioChange={(next) => {
        props.onChange?.(next);
        setRatio(next);
      }}
      preview={<div>preview canvas</div>}
      timeline={props.timeline ? <div>timeline tracks</div> : null}
    />
  );
}

function setup(props: Parameters<typeof Harness>[0] = {}) {
  render(<Harness {...props} />);
  const column = screen.getByTestId('edit-workspace');
  vi.spyOn(column, 'getBoundingClientRect').mockReturnValue({ height: COLUMN_HEIGHT } as DOMRect);
  return { splitter: screen.getByTestId('preview-splitter'), preview: screen.getByTestId('preview-area') };
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('EditWorkspace', () => {
  it.each([
    ['above the top', -2000, 20],
    ['below the bottom', 4000, 80],
    ['inside the range', 350, 68],
  ])('a drag %s stops at the limit and stores the final ratio', (_case, toY, expected) => {
    const onChange = vi.fn();
    const { splitter, preview } = setup({ onChange });
    fireEvent.mouseDown(splitter, { button: 0, clientY: 300 });
    expect(document.body.style.cursor).toBe('row-resize');
    expect(screen.getByTestId('splitter-drag-layer')).toBeTruthy();

    fireEvent.mouseMove(window, { clientY: toY });
    expect(onChange).toHaveBeenLastCalledWith(expected);
    expect(preview.style.height).toBe(`${expected}%`);
    // Nothing is stored until the release.
    expect(localStorage.getItem('tavlet_preview_split')).toBeNull();

    fireEvent.mouseUp(window);
    expect(localStorage.getItem('tavlet_preview_split')).toBe(String(expected));
    expect(document.body.style.cursor).toBe('');
    expect(screen.queryByTestId('splitter-drag-layer')).toBeNull();

    // The listeners are gone after the release.
    fireEvent.mouseMove(window, { clientY: 300 });
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it('resets to 58 on a double-click and stores it', () => {
    const { splitter, preview } = setup({ initial: 30 });
    fireEvent.doubleClick(splitter);
    expect(preview.style.height).toBe('58%');
    expect(localStorage.getItem('tavlet_preview_split')).toBe('58');
  });

  it('shows the placeholder without a timeline', () => {
    setup();
    expect(screen.getByText('Record a video to start editing')).toBeTruthy();
    cleanup();
    setup({ timeline: true });
    expect(screen.queryByText('Record a video to start editing')).toBeNull();
    expect(screen.getByText('timeline tracks')).toBeTruthy();
  });
});

// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ErrorBoundary } from './ErrorBoundary';

let failing = true;
function Fragile() {
  if (failing) throw new RangeError('Invalid array length');
  return <div>drawn</div>;
}

beforeEach(() => {
  failing = true;
  // React reports every caught error on the console as well.
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ErrorBoundary', () => {
  it('shows what failed in place of the area, beside areas that keep working, and draws it again on "Try again"', () => {
    render(
      <>
        <ErrorBoundary area="The timeline">
          <Fragile />
        </ErrorBoundary>
        <button type="button">Open project</button>
      </>,
    );
    expect(screen.getByRole('alert').textContent).toContain('The timeline stopped working');
    expect(screen.getByRole('alert').textContent).toContain('Invalid array length');
    expect(screen.getByText('Open project')).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith('[Tavlet] The timeline stopped working:', expect.any(RangeError), expect.anything());

    failing = false;
    fireEvent.click(screen.getByText('Try again'));
    expect(screen.getByText('drawn')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('draws the area afresh when its reset key changes, and stays failed while it does not', () => {
    const view = render(
      <ErrorBoundary area="The preview" resetKey={1}>
        <Fragile />
      </ErrorBoundary>,
    );
    failing = false;
    view.rerender(
      <ErrorBoundary area="The preview" resetKey={1}>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('alert')).toBeTruthy();
    act(() =>
      view.rerender(
        <ErrorBoundary area="The preview" resetKey={2}>
          <Fragile />
        </ErrorBoundary>,
      ),
    );
    expect(screen.getByText('drawn')).toBeTruthy();
  });

  it('draws nothing for a see-through window when silent', () => {
    const view = render(
      <ErrorBoundary area="The recording frame" silent>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(view.container.innerHTML).toBe('');
  });
});

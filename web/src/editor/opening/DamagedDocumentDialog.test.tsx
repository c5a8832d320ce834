// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { deferred } from '../../project/state/editorDeps.test-support';
import type { DamagedDocument } from '../../project/state/types';
import { DamagedDocumentDialog } from './DamagedDocumentDialog';

afterEach(cleanup);

const damaged = (hasRecording: boolean): DamagedDocument => ({
  path: '/home/u/Videos/Tavlet/Demo/project.tavletproj',
  name: 'Demo',
  reason: "The project's file ends too early: it was cut off while it was being written, so its zooms, cuts and looks cannot be read.",
  hasRecording,
});

function renderDialog(doc: DamagedDocument | null, onOpenRecording: () => Promise<unknown> = async () => true) {
  const handlers = { onOpenRecording: vi.fn(onOpenRecording), onClose: vi.fn() };
  render(<DamagedDocumentDialog damaged={doc} {...handlers} />);
  return handlers;
}

describe('DamagedDocumentDialog', () => {
  it('says what is wrong in words and offers the recording, focused; no path is shown', () => {
    const handlers = renderDialog(damaged(true));
    expect(screen.getByText('"Demo" cannot be opened')).toBeTruthy();
    const body = screen.getByTestId('damaged-document').textContent ?? '';
    expect(body).toContain('ends too early');
    expect(body).toContain('Its recording is intact');
    expect(document.body.textContent).not.toContain('/home/u');
    const offer = screen.getByRole('button', { name: 'Open Recording as New Project' });
    expect(document.activeElement).toBe(offer);
    fireEvent.click(offer);
    expect(handlers.onOpenRecording).toHaveBeenCalledTimes(1);
    expect(handlers.onClose).not.toHaveBeenCalled();
  });

  it('without a recording there is nothing to offer: Close alone', () => {
    const handlers = renderDialog(damaged(false));
    expect(screen.queryByRole('button', { name: 'Open Recording as New Project' })).toBeNull();
    expect(screen.getByTestId('damaged-document').textContent).toContain('No recording that plays was found');
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' }).at(-1)!);
    expect(handlers.onClose).toHaveBeenCalledTimes(1);
  });

  it('Escape and Cancel answer no; while the recording opens the buttons wait', async () => {
    const handlers = renderDialog(damaged(true));
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(screen.getAllByRole('button', { name: 'Cancel' }).at(-1)!);
    expect(handlers.onClose).toHaveBeenCalledTimes(2);

    cleanup();
    const opening = deferred<boolean>();
    const slow = renderDialog(damaged(true), () => opening.promise);
    fireEvent.click(screen.getByRole('button', { name: 'Open Recording as New Project' }));
    expect((screen.getByRole('button', { name: 'Open Recording as New Project' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(slow.onClose).not.toHaveBeenCalled();
    await act(async () => opening.resolve(true));
  });

  it('shows nothing while no document is damaged', () => {
    renderDialog(null);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.body.textContent).not.toContain('cannot be opened');
  });
});

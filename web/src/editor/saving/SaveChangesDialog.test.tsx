// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { deferred } from '../../project/state/editorDeps.test-support';
import { SaveChangesDialog } from './SaveChangesDialog';

afterEach(cleanup);

function renderDialog(onSave: () => Promise<boolean>) {
  const handlers = { onSave: vi.fn(onSave), onDontSave: vi.fn(), onCancel: vi.fn() };
  render(<SaveChangesDialog isOpen projectName="" {...handlers} />);
  return handlers;
}

describe('SaveChangesDialog', () => {
  it('asks about the project by name, "Untitled Project" when it has none', () => {
    renderDialog(async () => true);
    expect(screen.getByText('Save changes?')).toBeTruthy();
    expect(screen.getByText('"Untitled Project"')).toBeTruthy();
  });

  it('disables every button while the save runs and ignores Escape', async () => {
    const save = deferred<boolean>();
    const handlers = renderDialog(() => save.promise);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    const saving = screen.getByRole('button', { name: /Saving/ }) as HTMLButtonElement;
    expect(saving.disabled).toBe(true);
    expect((screen.getByRole('button', { name: "Don't Save" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(handlers.onCancel).not.toHaveBeenCalled();
    await act(async () => save.resolve(false));
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' }), 'onCancel'],
    ['the Cancel button', () => fireEvent.click(screen.getAllByRole('button', { name: 'Cancel' })[1]), 'onCancel'],
    ["Don't Save", () => fireEvent.click(screen.getByRole('button', { name: "Don't Save" })), 'onDontSave'],
  ] as const)('%s answers through its callback', (_name, act, handler) => {
    const handlers = renderDialog(async () => true);
    act();
    expect(handlers[handler]).toHaveBeenCalledTimes(1);
  });
});

// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { NewProjectDialog, type NewProjectDialogProps } from './NewProjectDialog';

const toastError = vi.hoisted(() => vi.fn());
vi.mock('sonner', () => ({ toast: { error: toastError } }));

function renderDialog(patch: Partial<NewProjectDialogProps> = {}) {
  const props: NewProjectDialogProps = {
    isOpen: true,
    onClose: vi.fn(),
    defaultLocation: '',
    onConfirm: vi.fn(),
    chooseFolder: vi.fn(async () => '/home/u/Picked'),
    ...patch,
  };
  const view = render(<NewProjectDialog {...props} />);
  return { props, view, nameField: () => screen.getByPlaceholderText('e.g. My_Tutorial_Video') as HTMLInputElement };
}

beforeEach(() => {
  localStorage.clear();
  toastError.mockReset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('NewProjectDialog', () => {
  it('proposes a name from the time it opens and refills it on every opening', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 2, 3, 9, 5));
    const { props, view, nameField } = renderDialog();
    expect(nameField().value).toBe('Recording_20250303_0905');
    fireEvent.change(nameField(), { target: { value: 'Something else' } });
    view.rerender(<NewProjectDialog {...props} isOpen={false} />);
    vi.setSystemTime(new Date(2025, 2, 3, 9, 6));
    view.rerender(<NewProjectDialog {...props} isOpen />);
    expect(nameField().value).toBe('Recording_20250303_0906');
  });

  it.each([
    ['the default location', '/home/u/Default', null, '/home/u/Default'],
    ['the stored storage folder', '', '/home/u/Stored', '/home/u/Stored'],
    ['nothing', '', null, ''],
  ])('starts its folder from %s', (_name, defaultLocation, stored, folder) => {
    if (stored) localStorage.setItem('tv_custom_output_dir', stored);
    const { props } = renderDialog({ defaultLocation });
    fireEvent.click(screen.getByText('Create Workspace'));
    expect(props.onConfirm).toHaveBeenCalledWith(expect.any(String), folder, false);
    expect(props.onClose).toHaveBeenCalled();
  });

  it('Enter in the name confirms with recording; a blank name becomes "Untitled Project"', () => {
    const { props, nameField } = renderDialog();
    fireEvent.change(nameField(), { target: { value: '   ' } });
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    expect(props.onConfirm).toHaveBeenCalledWith('Untitled Project', '', true);
  });

  it('Escape is Cancel: it closes without creating anything', () => {
    const { props, nameField } = renderDialog();
    fireEvent.keyDown(nameField(), { key: 'Escape' });
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect(props.onConfirm).not.toHaveBeenCalled();
  });

  it('Browse replaces the folder; a failing picker shows an error toast', async () => {
    const { props } = renderDialog();
    await act(async () => {
      fireEvent.click(screen.getByText('Browse...'));
    });
    expect(screen.getByText('/home/u/Picked')).toBeTruthy();
    fireEvent.click(screen.getByText('Create & Start Recording'));
    expect(props.onConfirm).toHaveBeenCalledWith(expect.stringMatching(/^Recording_/), '/home/u/Picked', true);

    cleanup();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderDialog({ chooseFolder: () => Promise.reject(new Error('denied')) });
    await act(async () => {
      fireEvent.click(screen.getByText('Browse...'));
    });
    expect(toastError).toHaveBeenCalledWith('Could not open folder picker');
    expect(screen.getByText('Default: Videos/Tavlet')).toBeTruthy();
  });
});

// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Button, ConfirmDialog, Dialog, Field, IconButton, Menu, Segmented, Slider, TextInput, Toggle } from './index';

afterEach(cleanup);

describe('Dialog', () => {
  function Harness({ onClose }: { onClose: () => void }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <Button onClick={() => setOpen(true)}>Open</Button>
        <Dialog
          open={open}
          title="Recording Setup"
          onClose={() => {
            onClose();
            setOpen(false);
          }}
          footer={<Button variant="accent">Start</Button>}
        >
          <TextInput aria-label="Name" data-autofocus />
        </Dialog>
      </>
    );
  }

  it('opens modal and named, takes focus, Esc closes and leaves no button focused behind it', () => {
    const onClose = vi.fn();
    render(<Harness onClose={onClose} />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole('dialog', { name: 'Recording Setup' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.activeElement).toBe(screen.getByLabelText('Name'));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    // Space after the dialog belongs to the editor, not to the button that opened it.
    expect(document.activeElement).toBe(document.body);
  });

  it('a dialog opened from a text field gives the focus back to it', () => {
    function FromField() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <TextInput aria-label="Project" onKeyDown={(event) => event.key === 'Enter' && setOpen(true)} />
          <Dialog open={open} title="Rename" onClose={() => setOpen(false)} footer={<Button>OK</Button>} />
        </>
      );
    }
    render(<FromField />);
    const field = screen.getByLabelText('Project');
    field.focus();
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(document.activeElement).toBe(field);
  });

  it('keeps Tab inside the card and closes on a backdrop press only', () => {
    const onClose = vi.fn();
    render(<Harness onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    const start = screen.getByRole('button', { name: 'Start' });
    start.focus();
    fireEvent.keyDown(document, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(document, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(start);
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('stacked modal layers', () => {
  function Stack({ onCloseOuter }: { onCloseOuter: () => void }) {
    const [asking, setAsking] = useState(false);
    return (
      <Dialog open title="Library" onClose={onCloseOuter}>
        <Button onClick={() => setAsking(true)}>Delete</Button>
        <ConfirmDialog open={asking} title="Sure?" confirmLabel="Yes" onConfirm={() => setAsking(false)} onCancel={() => setAsking(false)}>
          Really?
        </ConfirmDialog>
      </Dialog>
    );
  }

  it('only the topmost layer takes Tab and Escape; closing it gives the focus back to the one below', () => {
    const onCloseOuter = vi.fn();
    render(<Stack onCloseOuter={onCloseOuter} />);
    const opener = screen.getByRole('button', { name: 'Delete' });
    opener.focus();
    fireEvent.click(opener);
    const top = screen.getByRole('dialog', { name: 'Sure?' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Yes' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(top.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Sure?' })).toBeNull();
    expect(onCloseOuter).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(opener);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onCloseOuter).toHaveBeenCalledTimes(1);
  });
});

describe('Menu', () => {
  it('opens from the keyboard, moves with arrows, skips disabled items and picks with Enter', () => {
    const picked = vi.fn();
    render(
      <Menu
        label="Select Webcam"
        header="Webcam Device"
        trigger="v"
        items={[
          { label: 'Front', selected: true, onSelect: () => picked('Front') },
          { label: 'Broken', selected: false, disabled: true, onSelect: () => picked('Broken') },
          { label: 'Side', selected: false, onSelect: () => picked('Side') },
        ]}
      />,
    );
    const trigger = screen.getByRole('button', { name: 'Select Webcam' });
    fireEvent.keyDown(trigger, { key: 'ArrowDown' });
    const menu = screen.getByRole('menu', { name: 'Webcam Device' });
    const [front, , side] = screen.getAllByRole('menuitemradio');
    expect(document.activeElement).toBe(front);
    expect(front.getAttribute('aria-checked')).toBe('true');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(side);
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(front);
    fireEvent.keyDown(menu, { key: 'End' });
    fireEvent.click(document.activeElement!);
    expect(picked).toHaveBeenCalledWith('Side');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it('closes on Esc and on a press outside', () => {
    render(<Menu label="More" trigger="..." items={[{ label: 'Delete', danger: true, onSelect: vi.fn() }]} />);
    const trigger = screen.getByRole('button', { name: 'More' });
    fireEvent.click(trigger);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(trigger);
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('controls', () => {
  it('Segmented moves the choice with arrows, wrapping round', () => {
    const onChange = vi.fn();
    render(
      <Segmented
        label="Frame rate"
        value={60}
        onChange={onChange}
        options={[
          { value: 30, label: '30 FPS' },
          { value: 60, label: '60 FPS' },
        ]}
      />,
    );
    const chosen = screen.getByRole('radio', { name: '60 FPS' });
    expect(chosen.getAttribute('aria-checked')).toBe('true');
    expect(chosen.tabIndex).toBe(0);
    fireEvent.keyDown(chosen, { key: 'ArrowRight' });
    expect(onChange).toHaveBeenLastCalledWith(30);
    fireEvent.click(screen.getByRole('radio', { name: '30 FPS' }));
    expect(onChange).toHaveBeenLastCalledWith(30);
  });

  it('Toggle reports the inverted value and exposes its state', () => {
    const onChange = vi.fn();
    render(<Toggle checked={false} onChange={onChange} label="Camera" hideLabel title="Enable Camera" />);
    const toggle = screen.getByRole('switch', { name: 'Camera' });
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenCalledWith(true);
  });

  it('Slider is named by its label and reports numbers', () => {
    const onChange = vi.fn();
    render(<Slider label="Zoom" value={2} min={1} max={4} step={0.5} format={(v) => `${v.toFixed(1)}x`} onChange={onChange} />);
    const slider = screen.getByRole('slider', { name: 'Zoom' });
    expect(screen.getByText('2.0x')).toBeTruthy();
    fireEvent.change(slider, { target: { value: '3.5' } });
    expect(onChange).toHaveBeenCalledWith(3.5);
  });

  it('Field ties its label and error to the control; IconButton is named by its label', () => {
    render(
      <>
        <Field label="Project name" error="Name required">
          <TextInput />
        </Field>
        <IconButton label="Stop" tooltip="Stop & Save Recording (F10)" icon={<span />} />
      </>,
    );
    const input = screen.getByLabelText('Project name');
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(document.getElementById(input.getAttribute('aria-describedby')!)?.textContent).toBe('Name required');
    expect(screen.getByRole('button', { name: 'Stop' }).title).toBe('Stop & Save Recording (F10)');
  });
});

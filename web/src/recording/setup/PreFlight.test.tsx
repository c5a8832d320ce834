// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { PreFlight, type PreFlightProps } from './PreFlight';

function renderPreFlight(patch: Partial<PreFlightProps> = {}) {
  const props: PreFlightProps = {
    isOpen: true,
    onClose: vi.fn(),
    onConfirmStart: vi.fn(),
    webcamEnabled: false,
    onToggleWebcam: vi.fn(),
    webcamDevices: [],
    selectedWebcam: '',
    micEnabled: false,
    onToggleMic: vi.fn(),
    audioDevices: [],
    selectedMic: '',
    systemAudioEnabled: true,
    onToggleSystemAudio: vi.fn(),
    projectName: 'Demo',
    onProjectNameChange: vi.fn(),
    saveLocation: 'Tavlet Default Videos Directory',
    onChooseSaveLocation: vi.fn(),
    ...patch,
  };
  render(<PreFlight {...props} />);
  return props;
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('PreFlight', () => {
  it('renders nothing while closed', () => {
    renderPreFlight({ isOpen: false });
    expect(screen.queryByText('Recording Setup')).toBeNull();
  });

  it('Enter starts, in the name field too but not on a button or a switch; Escape cancels', () => {
    const props = renderPreFlight();
    fireEvent.keyDown(screen.getByRole('button', { name: 'Change...' }), { key: 'Enter' });
    expect(props.onConfirmStart).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByPlaceholderText('Untitled Project'), { key: 'Enter' });
    expect(props.onConfirmStart).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.body, { key: 'Enter' });
    expect(props.onConfirmStart).toHaveBeenCalledTimes(2);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('selects the carried-over name on focus, so typing replaces it', () => {
    renderPreFlight({ projectName: 'Last week' });
    const field = screen.getByPlaceholderText('Untitled Project') as HTMLInputElement;
    fireEvent.focus(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 'Last week'.length]);
  });

  it('opens with the start button focused, so Enter right away starts the recording', () => {
    const props = renderPreFlight();
    expect(document.activeElement?.textContent).toBe('Start Recording (Enter)');
    fireEvent.click(document.activeElement!);
    expect(props.onConfirmStart).toHaveBeenCalledTimes(1);
  });

  it('shows placeholder names and off states, and reports inverted switches', () => {
    const props = renderPreFlight({ systemAudioEnabled: false });
    expect(screen.getByText('Camera')).toBeTruthy();
    expect(screen.getByText('Microphone')).toBeTruthy();
    expect(screen.getAllByText('Off')).toHaveLength(2);
    expect(screen.getByText('Muted')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Enable Camera'));
    fireEvent.click(screen.getByTitle('Enable Microphone'));
    fireEvent.click(screen.getByTitle('Enable System Audio'));
    expect(props.onToggleWebcam).toHaveBeenCalledWith(true);
    expect(props.onToggleMic).toHaveBeenCalledWith(true);
    expect(props.onToggleSystemAudio).toHaveBeenCalledWith(true);
  });

  it('names the chosen devices, and shows the camera error under the name when the camera fails', async () => {
    renderPreFlight({
      webcamEnabled: true,
      webcamDevices: [
        { id: '/dev/video0', name: 'Integrated Camera' },
        { id: '/dev/video2', name: 'Logitech BRIO' },
      ],
      selectedWebcam: '/dev/video2',
      micEnabled: true,
      audioDevices: [{ id: 'audio_in_1', name: 'USB Microphone', device_type: 'input', is_default: false }],
      selectedMic: 'audio_in_9',
    });
    expect(screen.getByText('Logitech BRIO')).toBeTruthy();
    expect(screen.getByText('USB Microphone')).toBeTruthy();
    expect(screen.getByTestId('mic-level').textContent).toBe('0%');
    expect(await screen.findByText('Camera unavailable or busy')).toBeTruthy();
  });

  it('reports project name edits and the storage folder link', () => {
    const props = renderPreFlight({ saveLocation: '/home/u/Clips' });
    fireEvent.change(screen.getByPlaceholderText('Untitled Project'), { target: { value: 'Take 2' } });
    expect(props.onProjectNameChange).toHaveBeenCalledWith('Take 2');
    expect(screen.getByTitle('/home/u/Clips').textContent).toBe('📂 /home/u/Clips');
    fireEvent.click(screen.getByText('Change...'));
    expect(props.onChooseSaveLocation).toHaveBeenCalled();
  });
});

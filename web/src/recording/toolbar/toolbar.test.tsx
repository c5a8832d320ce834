// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { AudioInputDevice } from '../../api/types';
import { isCameraAllowed, resetCameraConsentForTests } from '../camera/cameraConsent';
import { AudioSourcePicker } from './AudioSourcePicker';
import { LevelMeter } from './LevelMeter';
import { barColour, randomBarHeight } from './levelMeterModel';
import { WebcamControls } from './WebcamControls';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const mics: AudioInputDevice[] = [
  { id: 'audio_in_0', name: 'Built-in Audio', device_type: 'input', is_default: true },
  { id: 'audio_in_1', name: 'USB Microphone', device_type: 'input', is_default: false },
  { id: 'out_0', name: 'Speakers', device_type: 'output', is_default: false },
];

describe('level meter model', () => {
  it.each([
    [0, 15],
    [0.5, 57],
    [0.99999, 99],
  ])('random %d gives a bar of %d %%', (random, height) => {
    expect(randomBarHeight(random)).toBe(height);
  });

  it.each([
    [76, 'rose'],
    [75, 'amber'],
    [51, 'amber'],
    [50, 'green'],
  ])('a bar of %d %% is %s', (height, colour) => {
    expect(barColour(height)).toBe(colour);
  });
});

describe('LevelMeter', () => {
  const heights = () => screen.getAllByTestId('level-bar').map((bar) => Number.parseFloat(bar.style.height));

  it('moves its twelve bars every 100 ms while enabled', () => {
    vi.useFakeTimers();
    render(<LevelMeter enabled label="Live dB" />);
    expect(screen.getByText('Live dB')).toBeTruthy();
    expect(heights()).toEqual([15, 30, 45, 60, 40, 25, 10, 50, 75, 90, 60, 30]);
    act(() => void vi.advanceTimersByTime(100));
    const moved = heights();
    expect(moved).toHaveLength(12);
    expect(moved.every((h) => Number.isInteger(h) && h >= 15 && h <= 99)).toBe(true);
  });

  it('rests at 20 % with no timer while disabled', () => {
    vi.useFakeTimers();
    render(<LevelMeter enabled={false} />);
    expect(screen.getByText('Audio')).toBeTruthy();
    expect(vi.getTimerCount()).toBe(0);
    expect(heights().every((h) => h === 20)).toBe(true);
  });
});

describe('AudioSourcePicker', () => {
  it('lists the input devices with the default tagged, and reports the choice and the switches', () => {
    const onMicChange = vi.fn();
    const onMicToggle = vi.fn();
    const onSystemAudioToggle = vi.fn();
    const { container } = render(
      <AudioSourcePicker
        devices={mics}
        micEnabled
        systemAudioEnabled={false}
        selectedMic="audio_in_0"
        onMicToggle={onMicToggle}
        onSystemAudioToggle={onSystemAudioToggle}
        onMicChange={onMicChange}
      />,
    );
    expect(container.querySelector('#mic-toggle-btn')?.getAttribute('title')).toBe('Disable Microphone');
    expect(container.querySelector('#system-audio-toggle-btn')?.getAttribute('title')).toBe('Enable System Audio');
    fireEvent.click(container.querySelector('#mic-toggle-btn')!);
    fireEvent.click(container.querySelector('#system-audio-toggle-btn')!);
    expect(onMicToggle).toHaveBeenCalledTimes(1);
    expect(onSystemAudioToggle).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByLabelText('Microphone'));
    const rows = screen.getAllByRole('menuitemradio');
    expect(rows.map((r) => r.textContent)).toEqual(['Built-in AudioDefault', 'USB Microphone']);
    expect(rows[0].getAttribute('aria-checked')).toBe('true');
    fireEvent.click(rows[1]);
    expect(onMicChange).toHaveBeenCalledWith('audio_in_1');
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('WebcamControls', () => {
  it('switching the webcam on or choosing one allows the camera preview; no menu without webcams', () => {
    resetCameraConsentForTests();
    const onToggle = vi.fn();
    const onSelect = vi.fn();
    const view = render(
      <WebcamControls webcamEnabled onToggle={onToggle} devices={[]} selectedWebcam="" onSelect={onSelect} />,
    );
    expect(screen.queryByLabelText('Select Webcam')).toBeNull();
    fireEvent.click(view.container.querySelector('#webcam-toggle-btn')!);
    expect(onToggle).toHaveBeenCalledTimes(1);
    expect(isCameraAllowed()).toBe(false);

    view.rerender(
      <WebcamControls
        webcamEnabled={false}
        onToggle={onToggle}
        devices={[{ id: '/dev/video0', name: 'Integrated Camera' }]}
        selectedWebcam="/dev/video0"
        onSelect={onSelect}
      />,
    );
    expect(view.container.querySelector('#webcam-toggle-btn')?.getAttribute('title')).toBe('Enable Webcam');
    fireEvent.click(screen.getByLabelText('Select Webcam'));
    expect(screen.getByText('Webcam Device')).toBeTruthy();
    fireEvent.click(screen.getByText('Integrated Camera'));
    expect(onSelect).toHaveBeenCalledWith('/dev/video0');
    expect(isCameraAllowed()).toBe(true);
  });
});

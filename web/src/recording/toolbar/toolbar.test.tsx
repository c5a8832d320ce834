// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { AudioInputDevice } from '../../api/types';
import { isCameraAllowed, resetCameraConsentForTests } from '../camera/cameraConsent';
import { AudioSourcePicker } from './AudioSourcePicker';
import { LevelMeter } from './LevelMeter';
import { barColour, combinedPeak, litBars } from './levelMeterModel';
import { useAudioLevel, type LevelReader } from './useAudioLevel';
import { resetMeterConsentForTests, useMeterAllowed } from './meterConsent';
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
  it.each<[string, number | null, number]>([
    ['nothing measured', null, 0],
    ['silence', 0, 0],
    ['-60 dBFS and below', 0.001, 0],
    ['-55 dBFS', 0.0018, 1],
    ['-6 dBFS', 0.5, 10],
    ['full scale', 1, 12],
    ['above full scale', 3, 12],
    ['not a number', Number.NaN, 0],
  ])('%s lights %d bars', (_name, peak, bars) => {
    expect(litBars(peak)).toBe(bars);
  });

  it('combines the sources measured, ignoring the ones that are not', () => {
    expect(combinedPeak({ mic: 0.2, system: 0.6 })).toBe(0.6);
    expect(combinedPeak({ mic: null, system: 0.1 })).toBe(0.1);
    expect(combinedPeak({ mic: null, system: null })).toBeNull();
    expect(combinedPeak(null)).toBeNull();
  });

  it.each([
    [11, 'rose'],
    [10, 'rose'],
    [9, 'amber'],
    [8, 'amber'],
    [7, 'green'],
    [0, 'green'],
  ])('bar %d is %s', (index, colour) => {
    expect(barColour(index)).toBe(colour);
  });
});

describe('LevelMeter', () => {
  const lit = () => screen.getAllByTestId('level-bar').filter((bar) => bar.dataset.lit === 'true').length;

  it.each<[string, boolean, number | null, number]>([
    ['shows the level it is given', true, 7, 7],
    ['is empty when nothing is measured', true, null, 0],
    ['is empty when the sources are off, whatever it is given', false, 9, 0],
  ])('%s', (_name, enabled, bars, expected) => {
    vi.useFakeTimers();
    render(<LevelMeter enabled={enabled} litBars={bars} label="Live dB" />);
    expect(screen.getByText('Live dB')).toBeTruthy();
    expect(screen.getAllByTestId('level-bar')).toHaveLength(12);
    expect(lit()).toBe(expected);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('the meter\'s consent', () => {
  function Consent() {
    return <span data-testid="consent">{String(useMeterAllowed())}</span>;
  }

  it.each<[string, () => void]>([
    ['a click on the meter', () => fireEvent.click(screen.getByTestId('level-meter'))],
    ['the microphone switch', () => fireEvent.click(screen.getByRole('button', { name: 'Disable Microphone' }))],
    ['the system-audio switch', () => fireEvent.click(screen.getByRole('button', { name: 'Disable System Audio' }))],
  ])('nothing is measured at start; %s allows it', (_name, act) => {
    resetMeterConsentForTests();
    render(
      <>
        <Consent />
        <LevelMeter enabled litBars={null} label="Live dB" />
        <AudioSourcePicker devices={mics} micEnabled systemAudioEnabled selectedMic="audio_in_0" onMicToggle={() => undefined} onSystemAudioToggle={() => undefined} onMicChange={() => undefined} />
      </>,
    );
    expect(screen.getByTestId('consent').textContent).toBe('false');
    act();
    expect(screen.getByTestId('consent').textContent).toBe('true');
  });
});

describe('useAudioLevel', () => {
  function Probe(props: { active: boolean; mic: string | null; system: boolean; read: LevelReader }) {
    const bars = useAudioLevel(props.active, props.mic, props.system, props.read);
    return <span data-testid="bars">{bars === null ? 'none' : String(bars)}</span>;
  }

  it('asks every 100 ms while measuring and shows what was measured, never more', async () => {
    vi.useFakeTimers();
    const read = vi.fn<LevelReader>(async () => ({ mic: 0.5, system: null }));
    render(<Probe active mic="USB Microphone" system={false} read={read} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(350);
    });
    expect(read).toHaveBeenCalledTimes(4);
    expect(read).toHaveBeenLastCalledWith('USB Microphone', false);
    expect(screen.getByTestId('bars').textContent).toBe('10');
    read.mockImplementation(async () => ({ mic: null, system: null }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(screen.getByTestId('bars').textContent).toBe('none');
  });

  it.each<[string, boolean, string | null, boolean]>([
    ['not active', false, 'USB Microphone', true],
    ['no source on', true, null, false],
  ])('%s: no timer and no request', async (_name, active, mic, system) => {
    vi.useFakeTimers();
    const read = vi.fn(async () => ({ mic: 1, system: 1 }));
    render(<Probe active={active} mic={mic} system={system} read={read} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(read).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
    expect(screen.getByTestId('bars').textContent).toBe('none');
  });

  it('stops asking while the window is not seen', async () => {
    vi.useFakeTimers();
    const read = vi.fn(async () => ({ mic: 0.1, system: null }));
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    render(<Probe active mic="USB Microphone" system={false} read={read} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(read).not.toHaveBeenCalled();
    visibility.mockReturnValue('visible');
    await act(async () => {
      document.dispatchEvent(new Event('visibilitychange'));
      await vi.advanceTimersByTimeAsync(150);
    });
    expect(read).toHaveBeenCalled();
  });
});

describe('AudioSourcePicker', () => {
  it('lists the input devices with the default tagged, and reports the choice and the switches', () => {
    const onMicChange = vi.fn();
    const onMicToggle = vi.fn();
    const onSystemAudioToggle = vi.fn();
    const onMenuOpen = vi.fn();
    const { container } = render(
      <AudioSourcePicker
        devices={mics}
        micEnabled
        systemAudioEnabled={false}
        selectedMic="audio_in_0"
        onMicToggle={onMicToggle}
        onSystemAudioToggle={onSystemAudioToggle}
        onMicChange={onMicChange}
        onMenuOpen={onMenuOpen}
      />,
    );
    expect(container.querySelector('#mic-toggle-btn')?.getAttribute('title')).toBe('Disable Microphone');
    expect(container.querySelector('#system-audio-toggle-btn')?.getAttribute('title')).toBe('Enable System Audio');
    fireEvent.click(container.querySelector('#mic-toggle-btn')!);
    fireEvent.click(container.querySelector('#system-audio-toggle-btn')!);
    expect(onMicToggle).toHaveBeenCalledTimes(1);
    expect(onSystemAudioToggle).toHaveBeenCalledTimes(1);

    expect(onMenuOpen).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText('Microphone'));
    // Opening the menu reads the device list again.
    expect(onMenuOpen).toHaveBeenCalledTimes(1);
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

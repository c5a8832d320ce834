import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { openWebcamStreamCount } from '../camera/webcamStreams';
import { PreFlight, type PreFlightProps } from './PreFlight';

function props(patch: Partial<PreFlightProps> = {}): PreFlightProps {
  return {
    isOpen: true,
    onClose: () => undefined,
    onConfirmStart: () => undefined,
    webcamEnabled: true,
    onToggleWebcam: () => undefined,
    webcamDevices: [{ id: '/dev/video0', name: 'fake_device_0' }],
    selectedWebcam: '/dev/video0',
    micEnabled: true,
    onToggleMic: () => undefined,
    audioDevices: [{ id: 'audio_in_0', name: 'Fake Default Audio Input', device_type: 'input', is_default: true }],
    selectedMic: 'audio_in_0',
    systemAudioEnabled: true,
    onToggleSystemAudio: () => undefined,
    projectName: '',
    onProjectNameChange: () => undefined,
    saveLocation: 'Tavlet Default Videos Directory',
    onChooseSaveLocation: () => undefined,
    ...patch,
  };
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('PreFlight with fake media devices', () => {
  it('shows a live camera picture and a microphone level above zero; closing stops every track', async () => {
    const opened: MediaStream[] = [];
    const real = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
    vi.spyOn(navigator.mediaDevices, 'getUserMedia').mockImplementation(async (constraints) => {
      const stream = await real(constraints);
      opened.push(stream);
      return stream;
    });

    const view = render(<PreFlight {...props()} />);

    await screen.findByTestId('camera-live');
    const video = screen.getByTestId('preflight-camera') as HTMLVideoElement;
    await waitFor(() => expect(video.videoWidth).toBeGreaterThan(0));
    const t0 = video.currentTime;
    await waitFor(() => expect(video.currentTime).toBeGreaterThan(t0));

    await waitFor(() => expect(Number.parseInt(screen.getByTestId('mic-level').textContent ?? '0', 10)).toBeGreaterThan(0));

    const kinds = opened.flatMap((s) => s.getTracks().map((t) => t.kind));
    expect(kinds).toContain('video');
    expect(kinds).toContain('audio');

    view.rerender(<PreFlight {...props({ isOpen: false })} />);
    const tracks = opened.flatMap((s) => s.getTracks());
    expect(tracks.every((t) => t.readyState === 'ended')).toBe(true);
    expect(openWebcamStreamCount()).toBe(0);
  });

  it('measures the chosen microphone, found by its name rather than its native id', async () => {
    const opened: MediaStream[] = [];
    const real = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
    vi.spyOn(navigator.mediaDevices, 'getUserMedia').mockImplementation(async (constraints) => {
      const stream = await real(constraints);
      opened.push(stream);
      return stream;
    });
    const wanted = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audioinput').at(-1)!;
    expect(wanted.label).not.toBe('');
    render(
      <PreFlight
        {...props({
          webcamEnabled: false,
          audioDevices: [
            { id: 'audio_in_0', name: 'Some Other Input', device_type: 'input', is_default: true },
            { id: 'audio_in_1', name: wanted.label, device_type: 'input', is_default: false },
          ],
          selectedMic: 'audio_in_1',
        })}
      />,
    );
    await waitFor(() => expect(opened.flatMap((s) => s.getAudioTracks())).toHaveLength(1));
    expect(opened[0].getAudioTracks()[0].getSettings().deviceId).toBe(wanted.deviceId);
  });
});

// @vitest-environment happy-dom
// The chain as the editor wires it: Record opens the setup, Start closes it
// and runs the flow, whose countdown shows over the window.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../../api/fakeIpc.test-support';
import type { AppStatus } from '../../api/types';
import { buildRecordingConfig, readStoredChoices } from '../../project/choices/recordingChoices';
import { PreFlight } from '../setup/PreFlight';
import { CountdownOverlay } from './CountdownOverlay';
import { useRecordingFlow } from './useRecordingFlow';

const choices = {
  ...readStoredChoices({ getItem: () => null }),
  audioDevices: [{ id: 'audio_in_0', name: 'Built-in Audio', device_type: 'input', is_default: true }],
  selectedMic: 'audio_in_0',
  webcamEnabled: false,
};

function Harness() {
  const [status, setStatus] = useState<AppStatus>({ is_recording: false, is_paused: false, duration_secs: 0, version: '' });
  const [setupOpen, setSetupOpen] = useState(false);
  const flow = useRecordingFlow<null>({
    appStatus: status,
    setAppStatus: setStatus,
    buildConfig: () => buildRecordingConfig(choices),
    hasScenes: () => false,
    getMode: () => 'record',
    setMode: () => undefined,
    openSetup: () => setSetupOpen(true),
    runSaveGuard: () => undefined,
    getProjectState: () => null,
    resetProjectForRecording: () => undefined,
    restoreProject: () => undefined,
    loadRecordedSession: async () => undefined,
    getProjectNameField: () => '',
    setRecordedProjectIdentity: () => undefined,
    playChime: () => undefined,
  });
  return (
    <>
      <button type="button" onClick={() => void flow.handleRecordClick()}>
        {status.is_recording ? 'Stop' : 'Record'}
      </button>
      <PreFlight
        isOpen={setupOpen}
        onClose={() => setSetupOpen(false)}
        onConfirmStart={() => {
          setSetupOpen(false);
          void flow.startRecordingFlow();
        }}
        webcamEnabled={choices.webcamEnabled}
        onToggleWebcam={() => undefined}
        webcamDevices={[]}
        selectedWebcam=""
        micEnabled={false}
        onToggleMic={() => undefined}
        audioDevices={choices.audioDevices}
        selectedMic={choices.selectedMic}
        systemAudioEnabled
        onToggleSystemAudio={() => undefined}
        projectName=""
        onProjectNameChange={() => undefined}
        saveLocation="Tavlet Default Videos Directory"
        onChooseSaveLocation={() => undefined}
      />
      <CountdownOverlay countdown={flow.countdown} />
    </>
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

it('Record → setup → Start prepares, counts down 3, 2, 1 and starts with the same settings', async () => {
  const fake = installFakeIpc();
  fake.answers.set('prepare_recording', () => Promise.resolve('/home/u/Videos/Tavlet/Recording_20260101_101010'));
  render(<Harness />);

  fireEvent.click(screen.getByText('Record'));
  expect(screen.getByText('Recording Setup')).toBeTruthy();
  await act(async () => {
    fireEvent.click(screen.getByText('Start Recording (Enter)'));
    await vi.advanceTimersByTimeAsync(0);
  });
  expect(screen.queryByText('Recording Setup')).toBeNull();
  const prepare = fake.calls.find((c) => c.cmd === 'prepare_recording');
  expect(prepare?.args).toEqual({
    config: {
      source_id: 'display_0',
      mic_device_id: 'Built-in Audio',
      system_audio: true,
      webcam_device_id: null,
      fps: 60,
      output_path: '',
    },
  });
  expect(screen.getByText('Stop')).toBeTruthy();

  const shown: string[] = [];
  for (let step = 0; step < 3; step++) {
    shown.push(screen.getByTestId('countdown-number').textContent ?? '');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
  }
  expect(shown).toEqual(['3', '2', '1']);
  expect(screen.queryByTestId('countdown-number')).toBeNull();
  expect(fake.calls.some((c) => c.cmd === 'start_recording')).toBe(false);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(200);
  });
  const start = fake.calls.find((c) => c.cmd === 'start_recording');
  expect(start?.args).toEqual(prepare?.args);
});

// The recording setup dialog shown before a new recording: the chosen camera
// with a live picture, the chosen microphone with a live level, system audio,
// the project name and the storage folder. It offers no device choice itself.
import { Sparkles } from 'lucide-react';
import { useEffect, useRef } from 'react';

import type { AudioInputDevice, WebcamDevice } from '../../api/types';
import { Button, Dialog } from '../../ui';
import { allowCameraFromUserAction } from '../camera/cameraConsent';
import { allowMeterFromUserAction } from '../toolbar/meterConsent';
import { micNameFor, webcamLabelFor } from '../../project/choices/recordingChoices';
import { CameraCard, Kbd, MicCard, ProjectCard, SystemAudioCard } from './SetupCards';
import { useCameraPreview } from './useCameraPreview';
import { useMicLevel } from './useMicLevel';

export interface PreFlightProps {
  isOpen: boolean;
  onClose: () => void;
  onConfirmStart: () => void;
  webcamEnabled: boolean;
  onToggleWebcam: (next: boolean) => void;
  webcamDevices: WebcamDevice[];
  selectedWebcam: string;
  onSelectWebcam?: (id: string) => void;
  micEnabled: boolean;
  onToggleMic: (next: boolean) => void;
  audioDevices: AudioInputDevice[];
  selectedMic: string;
  onSelectMic?: (id: string) => void;
  systemAudioEnabled: boolean;
  onToggleSystemAudio: (next: boolean) => void;
  projectName: string;
  onProjectNameChange: (name: string) => void;
  saveLocation: string;
  onChooseSaveLocation: () => void;
}

/**
 * Enter on a button (which does its own action), in a multi-line field or on a
 * switch does not start; Enter in the one-line name field does, as the
 * button's "(Enter)" promises.
 */
function keepsEnter(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return target.type !== 'text';
  return ['TEXTAREA', 'BUTTON', 'SELECT'].includes(target.tagName) || target.isContentEditable;
}

export function PreFlight(props: PreFlightProps) {
  if (!props.isOpen) return null;
  return <PreFlightOpen {...props} />;
}

function PreFlightOpen(props: PreFlightProps) {
  const { webcamEnabled, micEnabled, webcamDevices, selectedWebcam, audioDevices, selectedMic } = props;
  // Opening the setup is the user asking for the camera and the microphone in this run.
  useEffect(() => {
    allowCameraFromUserAction();
    allowMeterFromUserAction();
  }, []);

  const cameraName =
    webcamDevices.find((d) => d.id === selectedWebcam)?.name ?? webcamDevices[0]?.name ?? 'Camera';
  const micName = audioDevices.find((d) => d.id === selectedMic)?.name ?? audioDevices[0]?.name ?? 'Microphone';
  const camera = useCameraPreview(webcamEnabled, webcamLabelFor(webcamDevices, selectedWebcam));
  const level = useMicLevel(micEnabled, micNameFor(audioDevices, selectedMic));

  const confirm = useRef(props.onConfirmStart);
  confirm.current = props.onConfirmStart;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Enter' || keepsEnter(event.target)) return;
      event.preventDefault();
      confirm.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  return (
    <Dialog
      open
      onClose={props.onClose}
      closeOnBackdrop={false}
      closeLabel="Cancel (Esc)"
      icon={<Sparkles size={16} className="text-violet-300" />}
      title="Recording Setup"
      widthClassName="max-w-[500px]"
      bodyClassName="max-h-[75vh] space-y-2"
      footer={
        <>
          <Button variant="ghost" onClick={props.onClose}>
            Cancel (Esc)
          </Button>
          <Button variant="danger" className="flex-1" data-autofocus onClick={props.onConfirmStart}>
            <span className="h-2 w-2 animate-pulse rounded-full bg-white" aria-hidden />
            Start Recording (Enter)
          </Button>
        </>
      }
    >
      <CameraCard
        name={cameraName}
        enabled={webcamEnabled}
        stream={camera.stream}
        error={camera.error}
        onToggle={props.onToggleWebcam}
      />
      <MicCard name={micName} enabled={micEnabled} level={level} onToggle={props.onToggleMic} />
      <SystemAudioCard enabled={props.systemAudioEnabled} onToggle={props.onToggleSystemAudio} />
      <ProjectCard
        projectName={props.projectName}
        onProjectNameChange={props.onProjectNameChange}
        saveLocation={props.saveLocation}
        onChooseSaveLocation={props.onChooseSaveLocation}
      />
      <div className="flex items-center justify-center gap-2 pt-1 text-xs text-text-secondary">
        <span>Shortcuts</span>
        <span>Pause</span>
        <Kbd>F9</Kbd>
        <span aria-hidden>•</span>
        <span>Stop</span>
        <Kbd>F10</Kbd>
      </div>
    </Dialog>
  );
}

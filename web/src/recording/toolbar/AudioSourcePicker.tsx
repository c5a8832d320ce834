// Toolbar controls of the audio sources: the microphone switch with its
// device menu, and the system-audio switch.
import { ChevronDown, Mic, MicOff, Volume2, VolumeX } from 'lucide-react';

import type { AudioInputDevice } from '../../api/types';
import { IconButton, Menu } from '../../ui';
import { allowMeterFromUserAction } from './meterConsent';

export interface AudioSourcePickerProps {
  devices: AudioInputDevice[];
  micEnabled: boolean;
  systemAudioEnabled: boolean;
  selectedMic: string;
  onMicToggle: () => void;
  onSystemAudioToggle: () => void;
  onMicChange: (id: string) => void;
  /** The device menu opened: the list is read again. */
  onMenuOpen?: () => void;
}

export function AudioSourcePicker(props: AudioSourcePickerProps) {
  const inputs = props.devices.filter((d) => d.device_type === 'input');
  return (
    <div className="flex items-center gap-0.5">
      <IconButton
        id="mic-toggle-btn"
        label={props.micEnabled ? 'Disable Microphone' : 'Enable Microphone'}
        icon={props.micEnabled ? <Mic size={16} /> : <MicOff size={16} />}
        active={props.micEnabled}
        onClick={() => {
          allowMeterFromUserAction();
          props.onMicToggle();
        }}
      />
      <Menu
        label="Microphone"
        header="Microphone"
        onOpen={props.onMenuOpen}
        trigger={<ChevronDown size={12} />}
        triggerClassName="h-8 w-4"
        items={inputs.map((device) => ({
          id: device.id,
          label: device.name,
          icon: <Mic size={14} className="shrink-0 text-text-secondary" />,
          hint: device.is_default ? 'Default' : undefined,
          selected: device.id === props.selectedMic,
          onSelect: () => {
            allowMeterFromUserAction();
            props.onMicChange(device.id);
          },
        }))}
      />
      <IconButton
        id="system-audio-toggle-btn"
        label={props.systemAudioEnabled ? 'Disable System Audio' : 'Enable System Audio'}
        icon={props.systemAudioEnabled ? <Volume2 size={16} /> : <VolumeX size={16} />}
        active={props.systemAudioEnabled}
        onClick={() => {
          allowMeterFromUserAction();
          props.onSystemAudioToggle();
        }}
      />
    </div>
  );
}

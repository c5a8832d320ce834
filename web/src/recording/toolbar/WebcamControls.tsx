// The toolbar's webcam switch and, when webcams are listed, the menu that
// chooses one. Both are user actions that may turn the camera preview on.
import { Camera, CameraOff, ChevronDown, Video } from 'lucide-react';

import type { WebcamDevice } from '../../api/types';
import { IconButton, Menu } from '../../ui';
import { allowCameraFromUserAction } from '../camera/cameraConsent';

export interface WebcamControlsProps {
  webcamEnabled: boolean;
  onToggle: () => void;
  devices: WebcamDevice[];
  selectedWebcam: string;
  onSelect: (id: string) => void;
  /** The device menu opened: the list is read again. */
  onMenuOpen?: () => void;
}

export function WebcamControls({ webcamEnabled, onToggle, devices, selectedWebcam, onSelect, onMenuOpen }: WebcamControlsProps) {
  return (
    <div className="flex items-center gap-0.5">
      <IconButton
        id="webcam-toggle-btn"
        label={webcamEnabled ? 'Disable Webcam' : 'Enable Webcam'}
        icon={webcamEnabled ? <Camera size={16} /> : <CameraOff size={16} />}
        active={webcamEnabled}
        onClick={() => {
          if (!webcamEnabled) allowCameraFromUserAction();
          onToggle();
        }}
      />
      {devices.length > 0 && (
        <Menu
          label="Select Webcam"
          header="Webcam Device"
          onOpen={onMenuOpen}
          align="end"
          trigger={<ChevronDown size={12} />}
          triggerClassName="h-8 w-4"
          items={devices.map((device) => ({
            id: device.id,
            label: device.name,
            icon: <Video size={14} className="shrink-0 text-text-secondary" />,
            selected: device.id === selectedWebcam,
            onSelect: () => {
              allowCameraFromUserAction();
              onSelect(device.id);
            },
          }))}
        />
      )}
    </div>
  );
}

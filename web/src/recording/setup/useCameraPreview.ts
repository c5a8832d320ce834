// The setup dialog's live camera picture: opened while wanted, released when
// the dialog closes, the camera is switched off or another one is chosen.
import { useEffect, useState } from 'react';

import { openWebcamStream, releaseStream } from '../camera/webcamStreams';

export interface CameraPreview {
  stream: MediaStream | null;
  error: string | null;
}

export const CAMERA_BUSY_TEXT = 'Camera unavailable or busy';

export function useCameraPreview(active: boolean, wantedLabel: string): CameraPreview {
  const [preview, setPreview] = useState<CameraPreview>({ stream: null, error: null });

  useEffect(() => {
    setPreview({ stream: null, error: null });
    if (!active) return undefined;
    let cancelled = false;
    let stream: MediaStream | null = null;
    openWebcamStream(wantedLabel).then(
      (opened) => {
        if (cancelled) {
          releaseStream(opened);
          return;
        }
        stream = opened;
        setPreview({ stream: opened, error: null });
      },
      (error) => {
        if (cancelled) return;
        console.error('[PreFlight] Camera preview error:', error);
        setPreview({ stream: null, error: CAMERA_BUSY_TEXT });
      },
    );
    return () => {
      cancelled = true;
      releaseStream(stream);
    };
  }, [active, wantedLabel]);

  return preview;
}

// The recording frame of the `recording_border` window: a thin rose outline
// over the whole window, click-through and kept out of the capture.
import { useEffect } from 'react';
import { backendApi } from '../api/backendApi';
import { getCurrentWindow } from '../api/window';
import { makeBackgroundTransparent } from './windowKind';

const TAG = '[RecordingBorder]';

export function RecordingBorder() {
  useEffect(() => {
    getCurrentWindow()
      .setIgnoreCursorEvents(true)
      .catch((error) => console.error(TAG, 'Cursor events error:', error));
    makeBackgroundTransparent(document);
    backendApi
      .setWindowCaptureVisibility(false)
      .catch((error) => console.error(TAG, 'Capture visibility error:', error));
  }, []);

  return (
    <div
      data-testid="recording-frame"
      className="pointer-events-none fixed inset-0"
      style={{ border: '1.5px solid rgba(244, 63, 94, 0.7)', boxShadow: 'inset 0 0 8px rgba(244, 63, 94, 0.4)' }}
    />
  );
}

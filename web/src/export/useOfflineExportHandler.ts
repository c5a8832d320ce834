// The page's export handler: answers the dialog's "start-offline-export" with a
// native export built from the newest project values. Mount it once, where it
// exists whenever the export dialog can be used.
import { useEffect, useRef } from 'react';
import { onWindowEvent } from '../api/windowEvents';
import { runNativeExport, type ExportHandlerInputs } from './runNativeExport';

export type { ExportHandlerInputs };

export function useOfflineExportHandler(inputs: ExportHandlerInputs): void {
  const latest = useRef(inputs);
  latest.current = inputs;
  useEffect(
    () =>
      onWindowEvent('start-offline-export', (detail) => {
        // The values are read when the request arrives; a run that outlives
        // the component still ends with its finished event.
        void runNativeExport(detail, { ...latest.current, onExportRunningChange: (running) => latest.current.onExportRunningChange?.(running) });
      }),
    [],
  );
}

// One export request, from the dialog's "start-offline-export" to the
// "offline-export-finished" window event. Progress and the end are tagged with
// the request's id so that a dialog never takes another request's events.
import { startOfflineExport } from '../api/backendApi';
import { listen, type UnlistenFn } from '../api/ipc';
import type { OfflineExportProgress } from '../api/types';
import { dispatchWindowEvent, type ExportRequest, type ExportTag } from '../api/windowEvents';
import type { PreviewConfig } from '../project/model/types';
import { claimExportRun, releaseExportRun } from './exportActivity';
import { buildOfflineExportConfig, type ExportProject } from './exportConfig';

export interface ExportHandlerInputs extends ExportProject {
  /** The newest look settings. */
  config: Partial<PreviewConfig> | undefined;
  /** Told true when this page's native export starts and false when it has ended. */
  onExportRunningChange?: (running: boolean) => void;
}

let untagged = 0;

/** A failure's text: a command's error text unchanged, the handler's own errors after "Error: ". */
export function exportErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return `Error: ${error.message}`;
  return String(error);
}

export async function runNativeExport(detail: Partial<ExportRequest> | null | undefined, inputs: ExportHandlerInputs) {
  const request = detail ?? {};
  const tag: ExportTag = typeof request.requestId === 'string' ? { requestId: request.requestId } : {};
  const runId = tag.requestId ?? `untagged-${++untagged}`;
  let owner = false;
  let stopProgress: UnlistenFn | undefined;
  let ended = false;
  const stopListening = () => {
    ended = true;
    stopProgress?.();
    stopProgress = undefined;
  };
  const endRun = () => {
    if (!owner) return;
    releaseExportRun(runId);
    inputs.onExportRunningChange?.(false);
  };
  try {
    const config = buildOfflineExportConfig(inputs, inputs.config, request);
    console.log(`[StudioCanvas] Phase 2 Native Export Started for session: ${config.session_dir}`);
    // A second request while a run is active goes to the native side, which
    // refuses it with its own text; it neither relays the active run's
    // progress nor ends the active run's suspension of the preview.
    owner = claimExportRun(runId);
    if (owner) {
      inputs.onExportRunningChange?.(true);
      const unlisten = await listen<OfflineExportProgress>('offline-export-progress', (event) => {
        if (!ended) dispatchWindowEvent('offline-export-progress', { ...event.payload, ...tag });
      });
      if (ended) unlisten();
      else stopProgress = unlisten;
    }
    const outputPath = await startOfflineExport(config as unknown as Record<string, unknown>);
    stopListening();
    console.log('[StudioCanvas] Native export complete:', outputPath);
    endRun();
    dispatchWindowEvent('offline-export-finished', { outputPath: String(outputPath ?? ''), ...tag });
  } catch (error) {
    stopListening();
    console.error('Native export failed:', error);
    endRun();
    dispatchWindowEvent('offline-export-finished', { error: exportErrorText(error), ...tag });
  }
}

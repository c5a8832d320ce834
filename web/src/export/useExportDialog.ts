// The export dialog's state and actions: the save dialog, the request, the
// progress and end events of that request only, cancel and "Open Video".
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { backendApi, roundMs } from '../api/backendApi';
import { saveDialog } from '../api/dialogs';
import { openPath, revealItemInDir } from '../api/opener';
import { dispatchWindowEvent, onWindowEvent, type ExportRequest } from '../api/windowEvents';
import { useNativeExportActive } from './exportActivity';
import {
  applyProgress,
  defaultFileName,
  exportChoices,
  exportOutcome,
  exportSavePath,
  folderOf,
  LAST_EXPORT_DIR_KEY,
  type ExportChoices,
  type ProgressView,
} from './exportDialogModel';

/**
 * The editor's values the dialog starts from: the trim range, its quality and
 * frame rate choices (the dialog's changes do not flow back), the session folder
 * of its last scene (empty without scenes), and the audio and webcam looks. The
 * dialog adds the output file and sends them as one export request.
 */
export type ExportDialogProps = {
  isOpen: boolean;
  onClose: () => void;
  /** The canvas layout the export takes its shape from. */
  aspectRatio?: string;
} & Omit<ExportRequest, 'outputPath' | 'inputAudioPath' | 'requestId'>;

export interface ExportDialogState extends ExportChoices, ProgressView {
  isExporting: boolean;
  isComplete: boolean;
  chosenPath: string;
  finishedPath: string;
  startedAt: number;
  /** The last failure's text as it came, shown in the settings view until the next start. */
  lastError: string;
}

function initialState(props: ExportDialogProps): ExportDialogState {
  return {
    ...exportChoices(props),
    isExporting: false,
    isComplete: false,
    percent: 0,
    renderSpeed: 60,
    remainingSecs: 0,
    statusText: '',
    chosenPath: '',
    finishedPath: '',
    startedAt: 0,
    lastError: '',
  };
}

function readLastExportDir(): string | null {
  try {
    return localStorage.getItem(LAST_EXPORT_DIR_KEY);
  } catch {
    return null;
  }
}

function rememberExportDir(path: string): void {
  const folder = folderOf(path);
  if (!folder) return;
  try {
    localStorage.setItem(LAST_EXPORT_DIR_KEY, folder);
  } catch {
    // Storage refused: the next dialog starts in the Videos folder.
  }
}

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

let requestCount = 0;
function nextRequestId(): string {
  requestCount += 1;
  return `export-${Date.now().toString(36)}-${requestCount}`;
}

export function useExportDialog(props: ExportDialogProps) {
  const [state, setState] = useState(() => initialState(props));
  const requestId = useRef<string | null>(null);
  // One activation of Export at a time, from the press until the save
  // dialog has answered: a double click opens one dialog and starts one export.
  const activation = useRef(false);
  const chosenPath = useRef('');
  const [choosingFile, setChoosingFile] = useState(false);
  const runActive = useNativeExportActive();

  const { isOpen, resolution, fps, enhanceAudio, noiseReduction, volumeBoost } = props;
  useEffect(() => {
    if (!isOpen) return;
    // A running export keeps its view; the dialog cannot be closed then anyway.
    setState((prev) =>
      prev.isExporting
        ? prev
        : {
            ...prev,
            ...exportChoices({ resolution, fps, enhanceAudio, noiseReduction, volumeBoost }),
            isComplete: false,
            percent: 0,
            remainingSecs: 0,
            statusText: '',
            chosenPath: '',
            lastError: '',
          },
    );
  }, [isOpen, resolution, fps, enhanceAudio, noiseReduction, volumeBoost]);

  useEffect(() => {
    // Only the request this dialog started: events of another (an earlier,
    // cancelled one, or one started elsewhere) are not ours.
    const ours = (id: string | undefined) => id !== undefined && id === requestId.current;
    const stopProgress = onWindowEvent('offline-export-progress', (detail) => {
      if (!ours(detail?.requestId)) return;
      setState((prev) => ({ ...prev, ...applyProgress(prev, detail, prev.startedAt, Date.now()) }));
    });
    const stopFinished = onWindowEvent('offline-export-finished', (detail) => {
      if (!ours(detail?.requestId)) return;
      setState((prev) => {
        const outcome = exportOutcome(detail, prev.chosenPath);
        if (outcome.kind === 'done') {
          return { ...prev, percent: 100, remainingSecs: 0, isComplete: true, isExporting: false, finishedPath: outcome.path };
        }
        return { ...prev, isExporting: false, lastError: outcome.kind === 'failed' ? outcome.text : '' };
      });
      const outcome = exportOutcome(detail, chosenPath.current);
      if (outcome.kind === 'done') rememberExportDir(outcome.path);
      if (outcome.kind === 'cancelled') toast.info('Export cancelled');
      else if (outcome.kind === 'failed') toast.error(`Export failed: ${outcome.text}`);
      else {
        console.log('[ExportModal] Offline export finished.');
        toast.success('Video exported successfully!');
      }
    });
    return () => {
      stopProgress();
      stopFinished();
    };
  }, []);

  const startExport = async () => {
    if (activation.current || runActive) return;
    activation.current = true;
    setChoosingFile(true);
    console.log('[ExportModal] Start Export clicked!');
    toast.loading('Preparing save dialog...', { id: 'save-dialog' });
    try {
      const path = await saveDialog({
        title: 'Save Exported Video',
        defaultPath: exportSavePath(readLastExportDir(), defaultFileName(state.chosenResolution, state.chosenFps)),
        filters: [{ name: 'MP4 Video', extensions: ['mp4'] }],
      });
      toast.dismiss('save-dialog');
      if (!path) return;
      const id = nextRequestId();
      requestId.current = id;
      chosenPath.current = path;
      setState((prev) => ({
        ...prev,
        isExporting: true,
        percent: 0,
        isComplete: false,
        statusText: 'Initializing offline renderer...',
        startedAt: Date.now(),
        chosenPath: path,
        lastError: '',
      }));
      dispatchWindowEvent('start-offline-export', {
        fps: state.chosenFps,
        resolution: state.chosenResolution,
        inTimeMs: roundMs(props.inTimeMs),
        outTimeMs: roundMs(props.outTimeMs),
        outputPath: path,
        inputAudioPath: '',
        sessionDir: props.sessionDir ?? '',
        enhanceAudio: state.studioAudio,
        noiseReduction: state.chosenNoiseReduction,
        volumeBoost: state.chosenVolumeBoost,
        webcamShape: props.webcamShape,
        webcamBorderEnabled: props.webcamBorderEnabled,
        webcamBorderColor: props.webcamBorderColor,
        webcamBorderWidth: props.webcamBorderWidth,
        requestId: id,
      });
      toast.info('Starting video render...');
    } catch (error) {
      console.error('Failed to handle export:', error);
      toast.dismiss('save-dialog');
      toast.error(`Save dialog error: ${errorText(error)}`);
      setState((prev) => ({ ...prev, isExporting: false }));
    } finally {
      activation.current = false;
      setChoosingFile(false);
    }
  };

  const cancelExport = async () => {
    toast.loading('Cancelling video render...', { id: 'cancel-export' });
    try {
      await backendApi.cancelOfflineExport();
      // The run itself ends later; "Export" stays unavailable until it has.
      setState((prev) => (prev.isExporting ? { ...prev, isExporting: false, percent: 0 } : prev));
      toast.dismiss('cancel-export');
      toast.info('Render cancelled');
    } catch (error) {
      toast.dismiss('cancel-export');
      toast.error(`Failed to cancel export: ${errorText(error)}`);
    }
  };

  const openVideo = async () => {
    // The path goes to the file manager exactly as the export wrote it.
    const path = state.finishedPath;
    if (!path) return;
    // Said every time: with no file manager to answer the user still learns where the file is.
    const where = `The video is in ${folderOf(path) || path}`;
    try {
      await revealItemInDir(path);
      toast.info(where);
    } catch (error) {
      console.warn('Reveal failed, trying openPath:', error);
      try {
        await openPath(path);
        toast.info(where);
      } catch (openError) {
        toast.error(`Could not open file: ${errorText(openError)}. ${where}`);
      }
    }
  };

  const choose = (change: Partial<ExportChoices>) => setState((prev) => ({ ...prev, ...change }));

  return { state, runActive, choosingFile, startExport, cancelExport, openVideo, choose };
}

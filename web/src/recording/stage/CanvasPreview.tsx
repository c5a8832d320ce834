// The record-mode stage: whether a recording runs, the recording hotkeys, a
// Stop button while recording, and the user's camera live in a bubble of the
// project's webcam look while nothing records.
import { Film, Keyboard, Loader2, Pause, Square, X } from 'lucide-react';

import type { CaptureSource, WebcamDevice } from '../../api/types';
import { allowCameraFromUserAction, useCameraAllowed } from '../camera/cameraConsent';
import { webcamLabelFor } from '../../project/choices/recordingChoices';
import { Kbd } from '../setup/SetupCards';
import { useStageCamera } from './useStageCamera';
import { WebcamBubble } from './WebcamBubble';

export interface CanvasPreviewProps {
  isRecording: boolean;
  /** Prepared or counted down, not started yet: the stage says so and offers the cancel. */
  isPreparing?: boolean;
  isPaused: boolean;
  isCountingDown: boolean;
  source?: CaptureSource | null;
  webcamEnabled: boolean;
  selectedWebcam: string;
  /** The listed webcams, to find the chosen one's name for the browser. */
  webcamDevices?: WebcamDevice[];
  webcamShape?: string;
  webcamSize?: number;
  webcamBorderEnabled?: boolean;
  webcamBorderColor?: string;
  webcamBorderWidth?: number;
  onStop: () => void;
}

const GRID = {
  backgroundImage:
    'linear-gradient(to right, rgba(255,255,255,0.1) 1px, transparent 1px), linear-gradient(to bottom, rgba(255,255,255,0.1) 1px, transparent 1px)',
  backgroundSize: '32px 32px',
};

function RecordingBlock({ isPaused, sourceName, onStop }: { isPaused: boolean; sourceName: string; onStop: () => void }) {
  return (
    <div className="flex flex-col items-center gap-3 text-center">
      <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-rose-500/15">
        {isPaused ? (
          <Pause size={28} className="text-amber-400" />
        ) : (
          <span className="h-5 w-5 animate-pulse rounded-full bg-rose-500" />
        )}
      </div>
      <h2 className="text-lg font-semibold text-text-primary">
        {isPaused ? 'Recording Paused' : 'Recording in Progress...'}
      </h2>
      <p className="font-mono text-xs text-text-secondary">{sourceName}</p>
      <button
        type="button"
        onClick={onStop}
        className="inline-flex items-center gap-2 rounded-lg bg-rose-600 px-4 py-2 text-sm font-semibold text-white hover:bg-rose-500"
      >
        <Square size={14} fill="currentColor" />
        Stop Recording
      </button>
      <div className="flex items-center gap-2 text-xs text-text-secondary">
        <span>Pause:</span>
        <Kbd>F9</Kbd>
        <span aria-hidden>•</span>
        <span>Stop:</span>
        <Kbd>F10</Kbd>
      </div>
    </div>
  );
}

function PreparingBlock({ onCancel }: { onCancel: () => void }) {
  return (
    <div className="flex flex-col items-center gap-3 text-center" data-testid="preparing-block">
      <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-violet-500/15">
        <Loader2 size={28} className="animate-spin text-violet-300" aria-hidden />
      </div>
      <h2 className="text-lg font-semibold text-text-primary">Preparing Recording...</h2>
      <p className="text-xs text-text-secondary">Getting the screen, microphone and camera ready. Nothing is recorded yet.</p>
      <button
        type="button"
        onClick={onCancel}
        className="inline-flex items-center gap-2 rounded-lg border border-hairline bg-surface-200 px-4 py-2 text-sm font-semibold text-text-primary hover:bg-surface-300"
      >
        <X size={14} aria-hidden />
        Cancel (Esc)
      </button>
    </div>
  );
}

function IdleBlock() {
  return (
    <div className="flex max-w-md flex-col items-center gap-3 text-center">
      <div className="flex h-20 w-20 items-center justify-center rounded-2xl bg-surface-200">
        <Film size={32} className="text-text-secondary" />
      </div>
      <h2 className="text-lg font-semibold text-text-primary">No Active Recording</h2>
      <p className="text-sm text-text-secondary">
        Select a capture source and click <span className="font-semibold text-accent">Record</span> to start.
        <br />
        Tavlet will apply Auto-Zoom and Spring Physics during post-processing.
      </p>
    </div>
  );
}

export function CanvasPreview(props: CanvasPreviewProps) {
  const allowed = useCameraAllowed();
  const wanted = props.webcamEnabled && !props.isRecording && !props.isCountingDown;
  const label = webcamLabelFor(props.webcamDevices ?? [], props.selectedWebcam);
  const inputsKey = [props.webcamEnabled, props.selectedWebcam, props.isRecording, props.isCountingDown].join('|');
  const camera = useStageCamera(wanted && allowed, label, inputsKey);

  return (
    <div className="relative h-full w-full overflow-hidden rounded-xl bg-black/20" data-testid="record-stage">
      <div className="pointer-events-none absolute inset-0 opacity-5" style={GRID} />
      <div className="absolute inset-0 flex items-center justify-center p-6">
        {props.isPreparing ? (
          <PreparingBlock onCancel={props.onStop} />
        ) : props.isRecording ? (
          <RecordingBlock
            isPaused={props.isPaused}
            sourceName={props.source?.name || 'Screen Capture'}
            onStop={props.onStop}
          />
        ) : (
          <IdleBlock />
        )}
      </div>
      <div className="absolute bottom-4 left-1/2 flex -translate-x-1/2 items-center gap-2 rounded-full border border-hairline bg-surface-100/90 px-3 py-1.5 text-xs text-text-secondary">
        <Keyboard size={14} aria-hidden />
        <span>Shortcuts:</span>
        <span>Pause</span>
        <Kbd className="border-amber-500/40 text-amber-300">F9</Kbd>
        <span aria-hidden>•</span>
        <span>Stop &amp; Save</span>
        <Kbd className="border-rose-500/40 text-rose-300">F10</Kbd>
      </div>
      {props.webcamEnabled && !props.isRecording && (
        <WebcamBubble
          size={props.webcamSize}
          shape={props.webcamShape}
          borderEnabled={props.webcamBorderEnabled}
          borderColor={props.webcamBorderColor}
          borderWidth={props.webcamBorderWidth}
          stream={wanted ? camera.stream : null}
          loading={wanted && camera.loading}
          error={wanted ? camera.error : null}
          onRetry={() => {
            allowCameraFromUserAction();
            camera.retry();
          }}
          awaitingUser={wanted && !allowed}
          onAllow={allowCameraFromUserAction}
        />
      )}
    </div>
  );
}

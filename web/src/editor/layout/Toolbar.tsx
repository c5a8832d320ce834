import { Circle, Download, Pause, Play, Square, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { toast } from 'sonner';

export interface ToolbarProps {
  isRecording: boolean;
  /** A recording is being prepared or counted down: the Record button cancels it. */
  isPreparing?: boolean;
  /** The status says paused. */
  isPaused: boolean;
  /** `AudioSourcePicker` and `LevelMeter` ("Live dB"). */
  audioControls?: ReactNode;
  /** The "30 FPS" / "60 FPS" segment; hidden while recording. */
  fpsSegment?: ReactNode;
  /** The webcam switch and its device menu. */
  webcamControls?: ReactNode;
  onTogglePause(): void;
  onRecordClick(): void;
  /** The editor holds at least one scene. */
  hasScenes: boolean;
  /** Opens the export dialog. */
  onOpenExport(): void;
}

export function Toolbar(props: ToolbarProps) {
  const { isRecording } = props;
  const preparing = Boolean(props.isPreparing);
  const exportClick = () => {
    if (!props.hasScenes) {
      toast.info('No recorded video to export yet. Record or import a video first!');
      return;
    }
    props.onOpenExport();
  };

  return (
    <div className="flex shrink-0 items-center gap-3 border-b border-hairline bg-surface-50 px-3 py-2" data-testid="toolbar">
      <div className="flex items-center gap-2">{props.audioControls}</div>
      {!isRecording && props.fpsSegment}
      <div className="flex-1" />
      <div className="flex items-center gap-1">{props.webcamControls}</div>
      {isRecording && !preparing && (
        <button
          id="pause-resume-btn"
          type="button"
          onClick={props.onTogglePause}
          className="flex h-8 items-center gap-1.5 rounded-lg border border-hairline bg-surface-200 px-3 text-xs font-semibold text-text-primary hover:bg-surface-300"
        >
          {props.isPaused ? <Play className="h-3.5 w-3.5" /> : <Pause className="h-3.5 w-3.5" />}
          {props.isPaused ? 'Resume' : 'Pause'}
        </button>
      )}
      <button
        id="record-stop-btn"
        type="button"
        // No focus from a mouse press: Space after the recording plays it, not presses Record again.
        onMouseDown={(event) => event.preventDefault()}
        onClick={props.onRecordClick}
        className={`flex h-8 items-center gap-1.5 rounded-lg px-4 text-xs font-bold text-white transition-all active:scale-95 ${
          isRecording ? 'bg-surface-300 hover:bg-surface-200' : 'bg-accent shadow-glow-sm hover:brightness-110'
        }`}
      >
        {preparing ? (
          <X className="h-3 w-3" />
        ) : isRecording ? (
          <Square className="h-3 w-3 fill-current" />
        ) : (
          <Circle className="h-3 w-3 fill-current" />
        )}
        {preparing ? 'Cancel' : isRecording ? 'Stop' : 'Record'}
      </button>
      <button
        id="main-export-btn"
        type="button"
        disabled={isRecording}
        title={isRecording ? 'Cannot export while recording' : 'Export studio video project'}
        onClick={exportClick}
        className={`flex h-8 items-center gap-1.5 rounded-lg px-4 text-xs font-bold transition-all active:scale-95 disabled:cursor-not-allowed disabled:opacity-40 ${
          props.hasScenes
            ? 'bg-gradient-to-r from-emerald-500 to-teal-500 text-white shadow-lg shadow-emerald-900/30 hover:brightness-110'
            : 'border border-hairline bg-surface-200 text-text-primary hover:bg-surface-300'
        }`}
      >
        <Download className="h-3.5 w-3.5" /> Export
      </button>
    </div>
  );
}

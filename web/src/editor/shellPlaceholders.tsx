// Stand-ins AppShell renders until the timeline and the new-project dialog
// land; each takes the props the real component will be given.
import { useEffect, useState } from 'react';

import type { Cut, Keyframe, Scene, TrimRange } from './model/types';
import type { PreviewCutRange } from './state/types';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';

export interface TimelineSlotProps {
  scenes: Scene[];
  currentTimeMs: number;
  durationSecs: number;
  isPlaying: boolean;
  aspectRatio: string;
  keyframes: Keyframe[];
  trimRange: TrimRange;
  cuts: Cut[];
  audioPeaks: number[];
  canUndo: boolean;
  previewSplitRatio: number;
  onPlayPause(): void;
  onSeek(timeMs: number): void;
  onKeyframesChange(keyframes: Keyframe[]): void;
  onTrimChange(trimRange: TrimRange): void;
  onCutsChange(cuts: Cut[]): void;
  onAspectRatioChange(aspectRatio: string): void;
  onPreviewCut(range: PreviewCutRange): void;
  onClearPreview(): void;
  onUndo(): void;
  onSplitRatioChange(ratio: number): void;
  onGestureStart(): void;
  onGestureEnd(): void;
}

export function TimelinePlaceholder(props: TimelineSlotProps) {
  return (
    <div className="flex h-full items-center justify-center gap-3 text-xs text-text-muted">
      <Button size="sm" onClick={props.onPlayPause}>
        {props.isPlaying ? 'Pause' : 'Play'}
      </Button>
      <span>{`${(props.currentTimeMs / 1000).toFixed(1)} s / ${props.durationSecs.toFixed(1)} s`}</span>
      <Button size="sm" disabled={!props.canUndo} onClick={props.onUndo}>
        Undo
      </Button>
    </div>
  );
}

export interface NewProjectSlotProps {
  isOpen: boolean;
  onClose(): void;
  defaultLocation: string;
  onConfirm(name: string, folder: string, startRecording: boolean): void;
}

export function NewProjectPlaceholder({ isOpen, onClose, defaultLocation, onConfirm }: NewProjectSlotProps) {
  const [name, setName] = useState('');
  useEffect(() => {
    if (isOpen) setName('');
  }, [isOpen]);
  const confirm = (record: boolean) => {
    onConfirm(name.trim() || 'Untitled Project', defaultLocation.trim(), record);
    onClose();
  };
  return (
    <Dialog
      open={isOpen}
      onClose={onClose}
      title="New Project"
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button onClick={() => confirm(false)}>Create Workspace</Button>
          <Button variant="accent" onClick={() => confirm(true)}>
            Create &amp; Start Recording
          </Button>
        </>
      }
    >
      <input
        data-autofocus
        className="w-full rounded-md border border-hairline bg-surface px-3 py-2 text-sm"
        placeholder="e.g. My_Tutorial_Video"
        value={name}
        onChange={(event) => setName(event.target.value)}
      />
    </Dialog>
  );
}

// The recorder bar of the `overlay` window: a click-through timer pill while
// recording, a draggable "PAUSED" bar with Stop while paused, nothing while
// hidden. Where the desktop withholds the stop keys the pill carries Pause
// and Stop and the paused bar Resume. Its behaviour lives in
// RecorderBarController.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { getCurrentWindow } from '../api/window';
import { RecorderBarController, type BarView } from './recorderBarController';
import { formatRecorderTime } from './recorderBarModel';
import { makeBackgroundTransparent } from './windowKind';

export function FloatingRecorderBar() {
  const [view, setView] = useState<BarView>({ mode: 'hidden', seconds: 0 });
  const controller = useRef<RecorderBarController | null>(null);

  useEffect(() => {
    makeBackgroundTransparent(document);
    document.getElementById('root')?.style.setProperty('background', 'transparent', 'important');
    const bar = new RecorderBarController(getCurrentWindow(), setView);
    controller.current = bar;
    bar.start();
    return () => {
      bar.stop();
      controller.current = null;
    };
  }, []);

  const onStop = () => controller.current?.requestStop();
  if (view.mode === 'recording') {
    if (!view.controls) return <RecordingPill seconds={view.seconds} />;
    return (
      <div className="flex h-full w-full items-center justify-center gap-2">
        <RecordingPill seconds={view.seconds} />
        <BarButton label="Pause" title="Pause Recording" onClick={() => controller.current?.requestPause(true)} />
        <StopButton onStop={onStop} />
      </div>
    );
  }
  if (view.mode === 'paused') {
    return (
      <PausedBar
        onDragStart={() => controller.current?.startDrag()}
        onStop={onStop}
        onResume={view.controls ? () => controller.current?.requestPause(false) : undefined}
      />
    );
  }
  // Hidden: an empty, transparent root (the window itself is hidden too).
  return <div className="h-full w-full" data-testid="recorder-hidden" />;
}

function RecordingPill({ seconds }: { seconds: number }) {
  return (
    <div className="pointer-events-none flex h-full items-center justify-center">
      <div
        data-testid="recorder-pill"
        className="rounded-full border border-white/15 px-4 py-1.5 shadow-lg shadow-black/40 backdrop-blur-md"
        style={{ backgroundColor: 'rgba(12, 13, 20, 0.85)' }}
      >
        <span className="font-mono text-xs font-bold tabular-nums tracking-widest text-white" role="timer">
          {formatRecorderTime(seconds)}
        </span>
      </div>
    </div>
  );
}

function BarButton({ label, title, onClick }: { label: string; title: string; onClick: () => void }) {
  return (
    <button
      type="button"
      title={title}
      onClick={(event) => {
        event.stopPropagation();
        onClick();
      }}
      className="flex h-8 items-center rounded-full border border-white/20 px-3 text-xs font-semibold text-white hover:bg-white/10"
      style={{ backgroundColor: 'rgba(12, 13, 20, 0.85)' }}
    >
      {label}
    </button>
  );
}

function StopButton({ onStop }: { onStop: () => void }) {
  return (
    <button
      type="button"
      title="Stop & Save Recording (F10)"
      onClick={(event) => {
        event.stopPropagation();
        onStop();
      }}
      className="flex h-8 items-center gap-1.5 rounded-full px-3 text-xs font-semibold text-white transition-all duration-150 hover:brightness-110 active:scale-95 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-white/60"
      style={{ backgroundColor: '#e11d48' }}
    >
      <span className="h-2 w-2 rounded-[2px] bg-white" />
      Stop
    </button>
  );
}

interface PausedBarProps {
  onDragStart: () => void;
  onStop: () => void;
  /** A Resume button in place of the F9 hint. */
  onResume?: () => void;
}

function PausedBar({ onDragStart, onStop, onResume }: PausedBarProps) {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button === 0) onDragStart();
  };
  return (
    <div
      data-testid="recorder-paused"
      title="Tavlet • Drag to reposition"
      onMouseDown={onMouseDown}
      className="flex h-full w-full cursor-grab items-center justify-between rounded-full border border-amber-500/50 pl-4 pr-1.5 active:cursor-grabbing"
      style={{ backgroundColor: 'rgba(14, 16, 23, 0.95)', boxShadow: '0 0 16px rgba(245, 158, 11, 0.25)' }}
    >
      <div className="flex items-center gap-2">
        <span className="h-2 w-2 animate-pulse rounded-full bg-amber-500" />
        <span className="font-mono text-xs font-extrabold tracking-wider text-amber-400">PAUSED</span>
      </div>
      <div className="flex cursor-default items-center gap-2" onMouseDown={(event) => event.stopPropagation()}>
        {onResume ? (
          <BarButton label="Resume" title="Resume Recording" onClick={onResume} />
        ) : (
          <span className="flex items-center gap-1 text-[10px] text-white/60">
            Press
            <kbd className="rounded border border-white/20 bg-white/10 px-1 font-mono text-[10px] font-semibold text-white/90">
              F9
            </kbd>
            to Resume
          </span>
        )}
        <StopButton onStop={onStop} />
      </div>
    </div>
  );
}

// The recorder bar of the `overlay` window: a click-through timer pill while
// recording, a draggable "PAUSED" bar with Stop while paused, nothing while
// hidden. Its behaviour lives in RecorderBarController.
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

  if (view.mode === 'recording') return <RecordingPill seconds={view.seconds} />;
  if (view.mode === 'paused') {
    return (
      <PausedBar
        onDragStart={() => controller.current?.startDrag()}
        onStop={() => controller.current?.requestStop()}
      />
    );
  }
  // Hidden: an empty, transparent root (the window itself is hidden too).
  return <div className="h-full w-full" data-testid="recorder-hidden" />;
}

function RecordingPill({ seconds }: { seconds: number }) {
  return (
    <div className="pointer-events-none flex h-full w-full items-center justify-center">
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

function PausedBar({ onDragStart, onStop }: { onDragStart: () => void; onStop: () => void }) {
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
        <span className="flex items-center gap-1 text-[10px] text-white/60">
          Press
          <kbd className="rounded border border-white/20 bg-white/10 px-1 font-mono text-[10px] font-semibold text-white/90">
            F9
          </kbd>
          to Resume
        </span>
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
      </div>
    </div>
  );
}

// The toolbar's editing group: the selected keyframe's panel, then either the
// buttons of a pending cut selection or the everyday editing actions.
import { Check, Eye, Focus, LoaderCircle, Redo2, Scissors, Trash2, Undo2, WandSparkles, X, ZoomIn } from 'lucide-react';
import type { Keyframe } from '../project/model/types';
import { formatZoom, zoomOf } from './keyframes';
import { ToolButton } from './ToolButton';

export interface EditingGroupProps {
  /** Icons without their words (the words stay the buttons' names). */
  compact?: boolean;
  selectedKeyframe?: Keyframe;
  onZoomSlideStart(): void;
  onZoomChange(zoomScale: number): void;
  onDeleteKeyframe(id: number): void;
  onCloseKeyframe(): void;
  selectionPending: boolean;
  onConfirmCut(): void;
  onPreviewCut(): void;
  onCancelCut(): void;
  onSplitCut(): void;
  onSmartZoom(): void;
  onUndo?(): void;
  canUndo: boolean;
  onRedo?(): void;
  canRedo: boolean;
  isTrimming: boolean;
  onTrimSilence(): void;
}

/** A button's words: shown, or kept only as its name in the compact row. */
function Words({ compact, children }: { compact?: boolean; children: string }) {
  return compact ? <span className="sr-only">{children}</span> : <>{children}</>;
}

export function EditingGroup(p: EditingGroupProps) {
  const kf = p.selectedKeyframe;
  const c = p.compact;
  return (
    <>
      {kf && (
        <div className="mr-1 flex h-8 shrink-0 items-center gap-2 rounded-md border border-violet-400/30 bg-violet-500/10 px-2 text-xs text-violet-200">
          <span className="flex items-center gap-1 font-medium">
            <ZoomIn size={13} /> <Words compact={c}>Zoom</Words>
          </span>
          <span className="w-10 font-mono tabular-nums">{formatZoom(zoomOf(kf))}</span>
          <input
            type="range"
            aria-label="Zoom scale"
            min={1.1}
            max={5}
            step={0.1}
            value={zoomOf(kf)}
            onPointerDown={p.onZoomSlideStart}
            onChange={(e) => p.onZoomChange(Number(e.target.value))}
            className="w-20 accent-violet-400"
          />
          <button type="button" title="Delete Zoom Point" onClick={() => p.onDeleteKeyframe(kf.id)} className="hover:text-accent">
            <Trash2 size={13} />
          </button>
          <button type="button" title="Close Zoom Scale" onClick={p.onCloseKeyframe} className="hover:text-white">
            <X size={13} />
          </button>
        </div>
      )}
      {/* Both sets stay mounted and only the one shown takes part in the row:
          opening or confirming a cut swaps two displays instead of making and
          dropping buttons with their icons while the edit renders. */}
      <div className={p.selectionPending ? 'contents' : 'hidden'}>
        <ToolButton onClick={p.onConfirmCut} title={c ? 'Confirm Cut' : undefined} className="bg-cyan-500/20 text-cyan-200 hover:bg-cyan-500/30">
          <Check size={13} /> <Words compact={c}>Confirm Cut</Words>
        </ToolButton>
        <ToolButton onClick={p.onPreviewCut} title={c ? 'Preview' : undefined}>
          <Eye size={13} /> <Words compact={c}>Preview</Words>
        </ToolButton>
        <ToolButton onClick={p.onCancelCut} title={c ? 'Cancel' : undefined}>
          <X size={13} /> <Words compact={c}>Cancel</Words>
        </ToolButton>
      </div>
      <div className={p.selectionPending ? 'hidden' : 'contents'}>
        <ToolButton title="Cut & trim video timeline (Ctrl+X)" onClick={p.onSplitCut}>
          <Scissors size={13} /> <Words compact={c}>Split Cut</Words>
        </ToolButton>
        <ToolButton title="Add Camera Zoom Keyframe" onClick={p.onSmartZoom}>
          <Focus size={13} /> <Words compact={c}>Smart Zoom</Words>
        </ToolButton>
        {p.onUndo && (
          <ToolButton title="Undo last action (Ctrl+Z)" aria-label="Undo" onClick={p.onUndo} disabled={!p.canUndo}>
            <Undo2 size={13} />
          </ToolButton>
        )}
        {p.onRedo && (
          <ToolButton title="Redo (Ctrl+Shift+Z or Ctrl+Y)" aria-label="Redo" onClick={p.onRedo} disabled={!p.canRedo}>
            <Redo2 size={13} />
          </ToolButton>
        )}
        <ToolButton
          title="Automatically detect and trim dead silence across the recording"
          onClick={p.onTrimSilence}
          disabled={p.isTrimming}
        >
          {p.isTrimming ? <LoaderCircle size={13} className="animate-spin" /> : <WandSparkles size={13} />}
          <Words compact={c}>{p.isTrimming ? 'Trimming...' : 'Trim Silence'}</Words>
        </ToolButton>
      </div>
    </>
  );
}

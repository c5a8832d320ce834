import { Film } from 'lucide-react';
import { useRef, type ReactNode } from 'react';

import { ErrorBoundary } from '../../ui/ErrorBoundary';
import { Splitter } from './Splitter';

export interface EditWorkspaceProps {
  /** Preview height in percent of the column (20..80). */
  previewSplitRatio: number;
  /** Each splitter move and the double-click reset; the splitter stores the final value itself. */
  onPreviewSplitRatioChange(ratio: number): void;
  /** The preview canvas. */
  preview: ReactNode;
  /** The timeline; null or undefined while the editor holds no scenes. */
  timeline?: ReactNode;
  /**
   * The preview and the timeline each fail on their own (a value no check
   * foresaw) and are drawn afresh when this changes (another project opened).
   */
  areaResetKey?: unknown;
}

/** Edit mode's column: preview, splitter, timeline. */
export function EditWorkspace(props: EditWorkspaceProps) {
  const column = useRef<HTMLDivElement>(null);
  const hasTimeline = props.timeline !== null && props.timeline !== undefined;
  return (
    <div ref={column} className="flex min-h-0 min-w-0 flex-1 flex-col" data-testid="edit-workspace">
      <div
        className="relative min-h-[160px] shrink-0 overflow-hidden"
        style={{ height: `${props.previewSplitRatio}%` }}
        data-testid="preview-area"
      >
        <ErrorBoundary area="The preview" resetKey={props.areaResetKey}>
          {props.preview}
        </ErrorBoundary>
      </div>
      <Splitter
        ratio={props.previewSplitRatio}
        onRatioChange={props.onPreviewSplitRatioChange}
        getColumnHeight={() => column.current?.getBoundingClientRect().height ?? 0}
      />
      <div className="relative min-h-[140px] flex-1 overflow-hidden" data-testid="timeline-area">
        {hasTimeline ? (
          <ErrorBoundary area="The timeline" resetKey={props.areaResetKey}>
            {props.timeline}
          </ErrorBoundary>
        ) : (
          <div className="flex h-full flex-col items-center justify-center gap-2 text-text-muted">
            <Film className="h-8 w-8" />
            <span className="text-sm">Record a video to start editing</span>
          </div>
        )}
      </div>
    </div>
  );
}

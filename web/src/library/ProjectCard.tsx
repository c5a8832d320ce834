import { AlertTriangle, Copy, Film, FolderOpen, Loader2, Play, Trash2 } from 'lucide-react';
import { memo, useState, type KeyboardEvent, type MouseEvent } from 'react';

import { toAssetUrl } from '../api/assets';
import type { ProjectEntry } from '../api/types';
import { formatDurationBadge, formatRelativeDate } from './libraryModel';

export interface ProjectCardProps {
  entry: ProjectEntry;
  /** The time the list was loaded, in ms: the thumbnail's cache breaker. */
  loadedAtMs: number;
  isActive: boolean;
  isDeleting: boolean;
  isDuplicating: boolean;
  onOpen(entry: ProjectEntry): void;
  onReveal(entry: ProjectEntry): void;
  onDuplicate(entry: ProjectEntry): void;
  onDelete(entry: ProjectEntry): void;
}

function CardAction(props: {
  label: string;
  disabled?: boolean;
  danger?: boolean;
  busy?: boolean;
  onClick(): void;
  children: React.ReactNode;
}) {
  const click = (event: MouseEvent) => {
    // The card itself opens the project; its buttons must not.
    event.stopPropagation();
    if (!props.disabled) props.onClick();
  };
  return (
    <button
      type="button"
      title={props.label}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={click}
      onKeyDown={(event) => {
        // Enter and Space press this button, not the card around it.
        if (event.key === 'Enter' || event.key === ' ') event.stopPropagation();
      }}
      className={`flex h-7 w-7 items-center justify-center rounded-md text-text-secondary transition-colors disabled:cursor-not-allowed disabled:opacity-40 ${
        props.danger ? 'hover:bg-rose-500/15 hover:text-rose-400' : 'hover:bg-surface-300 hover:text-text-primary'
      }`}
    >
      {props.busy ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : props.children}
    </button>
  );
}

/**
 * One card, drawn again only when its own props change: a late thumbnail
 * redraws its card, not the thousand beside it. Cards off screen are not laid
 * out or painted until they scroll near.
 */
export const ProjectCard = memo(function ProjectCard(props: ProjectCardProps) {
  const { entry, isActive } = props;
  const [thumbFailed, setThumbFailed] = useState(false);
  const thumbnail =
    entry.thumbnail_path && !thumbFailed ? `${toAssetUrl(entry.thumbnail_path)}?t=${props.loadedAtMs}` : null;
  const dateText = formatRelativeDate(entry.updated_at || entry.created_at);
  const open = () => props.onOpen(entry);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      open();
    }
  };

  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="project-card"
      onClick={open}
      onKeyDown={onKeyDown}
      className={`group flex cursor-pointer flex-col overflow-hidden rounded-xl border bg-surface-50 text-left transition-all [contain-intrinsic-size:auto_260px] [content-visibility:auto] hover:-translate-y-0.5 focus:outline-none focus-visible:ring-2 focus-visible:ring-violet-500/60 ${
        isActive ? 'border-violet-500/70 shadow-[0_0_0_1px_rgba(139,92,246,0.4)]' : 'border-hairline hover:border-hairline-hover'
      }`}
    >
      <div className="group/thumb relative aspect-video w-full overflow-hidden bg-surface-200">
        {thumbnail ? (
          <img
            src={thumbnail}
            alt=""
            loading="lazy"
            onError={() => setThumbFailed(true)}
            className="h-full w-full object-cover"
          />
        ) : (
          <div className="flex h-full w-full flex-col items-center justify-center gap-1 text-text-muted">
            <Film className="h-8 w-8" />
            <span className="text-[11px] font-semibold tracking-wide">Tavlet</span>
          </div>
        )}
        <div className="absolute inset-0 flex items-center justify-center bg-black/40 opacity-0 transition-opacity group-hover/thumb:opacity-100">
          <Play className="h-9 w-9 fill-white text-white" />
        </div>
        {entry.duration_secs > 0 && (
          <span className="absolute bottom-2 right-2 rounded bg-black/75 px-1.5 py-0.5 font-mono text-[10px] text-white">
            {formatDurationBadge(entry.duration_secs)}
          </span>
        )}
        {isActive && (
          <span className="absolute left-2 top-2 rounded-full bg-violet-600 px-2 py-0.5 text-[10px] font-semibold text-white">
            Active Project
          </span>
        )}
      </div>
      <div className="flex flex-1 flex-col gap-1 p-3">
        <div className="truncate text-sm font-semibold text-text-primary" title={entry.name}>
          {entry.name}
        </div>
        <div className="flex items-center gap-2 text-[11px] text-text-secondary">
          <span>{dateText}</span>
          {entry.has_video && (
            <span className="rounded bg-emerald-500/15 px-1.5 py-px text-[10px] font-semibold text-emerald-400">
              4K/HD
            </span>
          )}
        </div>
        <div className="mt-2 flex items-center justify-between border-t border-hairline pt-2">
          {entry.open_error ? (
            <span
              className="flex min-w-0 items-center gap-1 text-[11px] font-semibold text-rose-400"
              title={entry.open_error}
              data-testid="project-card-damaged"
            >
              <AlertTriangle className="h-3 w-3 shrink-0" />
              <span className="truncate">Cannot be opened</span>
            </span>
          ) : (
            <span className="text-[11px] text-text-muted group-hover:text-violet-300">Click to open in Studio →</span>
          )}
          <div className="flex items-center gap-0.5">
            <CardAction label="Show in File Manager" onClick={() => props.onReveal(entry)}>
              <FolderOpen className="h-3.5 w-3.5" />
            </CardAction>
            <CardAction
              label="Duplicate Project"
              disabled={props.isDuplicating}
              busy={props.isDuplicating}
              onClick={() => props.onDuplicate(entry)}
            >
              <Copy className="h-3.5 w-3.5" />
            </CardAction>
            <CardAction
              label={isActive ? 'The open project cannot be deleted' : 'Delete Project'}
              danger
              disabled={isActive || props.isDeleting}
              busy={props.isDeleting}
              onClick={() => props.onDelete(entry)}
            >
              <Trash2 className="h-3.5 w-3.5" />
            </CardAction>
          </div>
        </div>
      </div>
    </div>
  );
});

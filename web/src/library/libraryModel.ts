// Pure helpers of the projects library: search, duration badge, relative dates.
import type { ProjectCardUpdate, ProjectEntry } from '../api/types';

/** Entries whose name, creation time or session folder contains the search text, ignoring case. */
export function filterEntries(entries: readonly ProjectEntry[], search: string): ProjectEntry[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...entries];
  return entries.filter((entry) =>
    [entry.name, entry.created_at, entry.session_dir].some((field) =>
      String(field ?? '').toLowerCase().includes(needle),
    ),
  );
}

/** "m:ss" of a length in seconds; anything missing, non-numeric or not above 0 reads "0:00". */
export function formatDurationBadge(secs: unknown): string {
  const value = typeof secs === 'number' ? secs : Number(secs);
  if (!Number.isFinite(value) || value <= 0) return '0:00';
  const whole = Math.floor(value);
  const minutes = Math.floor(whole / 60);
  const seconds = whole % 60;
  return `${minutes}:${String(seconds).padStart(2, '0')}`;
}

const MINUTE_MS = 60_000;

function parseStamp(text: string): Date {
  // The native listing writes local "%Y-%m-%d %H:%M:%S", which reads as local time with '/'
  // separators; the editor's own ISO 8601 stamps ("...T...Z") must be read as they are, or
  // every saved project would show its raw time stamp.
  if (/^\d{4}-\d{2}-\d{2}T/.test(text)) return new Date(text);
  return new Date(text.replace(/-/g, '/'));
}

/**
 * The library's date text: "Just now", "5m ago", "3h ago", "Yesterday", "4d ago", else a
 * short month and day in the user's locale. Text that does not read as a date stays as it is.
 */
export function formatRelativeDate(text: string | null | undefined, now: Date = new Date(), locale?: string): string {
  if (!text) return '';
  try {
    const date = parseStamp(text);
    const time = date.getTime();
    if (Number.isNaN(time)) return text;
    const minutes = Math.floor((now.getTime() - time) / MINUTE_MS);
    const hours = Math.floor(minutes / 60);
    const days = Math.floor(hours / 24);
    if (minutes < 2) return 'Just now';
    if (minutes < 60) return `${minutes}m ago`;
    if (hours < 24) return `${hours}h ago`;
    if (days === 1) return 'Yesterday';
    if (days < 7) return `${days}d ago`;
    return date.toLocaleDateString(locale, { month: 'short', day: 'numeric' });
  } catch {
    return text;
  }
}

/** "1 Project" / "3 Projects". */
export function projectCountLabel(count: number): string {
  return `${count} ${count === 1 ? 'Project' : 'Projects'}`;
}

/** The list with a card's late thumbnail or length filled in; the same list when no card matches. */
export function applyCardUpdate(entries: ProjectEntry[], update: ProjectCardUpdate): ProjectEntry[] {
  const index = entries.findIndex((entry) => entry.session_dir === update.session_dir);
  if (index < 0) return entries;
  const entry = entries[index];
  const next = { ...entry };
  if (update.thumbnail_path) next.thumbnail_path = update.thumbnail_path;
  if (typeof update.duration_secs === 'number' && Number.isFinite(update.duration_secs) && !(entry.duration_secs > 0)) {
    next.duration_secs = update.duration_secs;
  }
  const copy = entries.slice();
  copy[index] = next;
  return copy;
}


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

function updatedEntry(entry: ProjectEntry, update: ProjectCardUpdate): ProjectEntry {
  const next = { ...entry };
  if (update.thumbnail_path) next.thumbnail_path = update.thumbnail_path;
  if (typeof update.duration_secs === 'number' && Number.isFinite(update.duration_secs) && !(entry.duration_secs > 0)) {
    next.duration_secs = update.duration_secs;
  }
  return next;
}

/** The list with a card's late thumbnail or length filled in; the same list when no card matches. */
export function applyCardUpdate(entries: ProjectEntry[], update: ProjectCardUpdate): ProjectEntry[] {
  return applyCardUpdates(entries, [update]);
}

/**
 * The list with several cards' updates filled in at once (a thousand cards
 * take their thumbnails in a few passes, not one each); cards no update names
 * keep their objects, so they need not be drawn again. The same list when no card matches.
 */
export function applyCardUpdates(entries: ProjectEntry[], updates: readonly ProjectCardUpdate[]): ProjectEntry[] {
  if (updates.length === 0) return entries;
  const bySession = new Map<string, ProjectCardUpdate[]>();
  for (const update of updates) bySession.set(update.session_dir, [...(bySession.get(update.session_dir) ?? []), update]);
  let copy: ProjectEntry[] | null = null;
  entries.forEach((entry, index) => {
    const mine = bySession.get(entry.session_dir);
    if (!mine) return;
    copy ??= entries.slice();
    copy[index] = mine.reduce(updatedEntry, copy[index]);
  });
  return copy ?? entries;
}


import { describe, expect, it } from 'vitest';

import type { ProjectEntry } from '../api/types';
import { applyCardUpdate, applyCardUpdates, filterEntries, formatDurationBadge, formatRelativeDate, projectCountLabel } from './libraryModel';

function entry(name: string, sessionDir: string, createdAt = '2025-03-07 14:05:09'): ProjectEntry {
  return {
    id: name,
    name,
    path: `${sessionDir}/project.tavletproj`,
    session_dir: sessionDir,
    created_at: createdAt,
    updated_at: createdAt,
    duration_secs: 0,
    has_video: false,
    video_path: null,
    thumbnail_path: null,
  };
}

describe('filterEntries', () => {
  const entries = [
    entry('Tutorial', '/home/u/Videos/Tavlet/Tutorial_20250307_140509'),
    entry('Demo', '/home/u/Videos/Tavlet/Recording_20250308_101010', '2025-03-08 10:10:10'),
    entry('Review', '/mnt/data/clips/Review_1'),
  ];
  it.each([
    ['', ['Tutorial', 'Demo', 'Review']],
    ['   ', ['Tutorial', 'Demo', 'Review']],
    ['tUtOrIaL', ['Tutorial']],
    ['Recording_2025', ['Demo']],
    ['/mnt/data', ['Review']],
    ['2025-03-08', ['Demo']],
    ['nothing-here', []],
  ])('search %j keeps %j', (search, names) => {
    expect(filterEntries(entries, search).map((e) => e.name)).toEqual(names);
  });
});

describe('formatDurationBadge', () => {
  it.each([
    [125.7, '2:05'],
    [59.99, '0:59'],
    [3600, '60:00'],
    [0, '0:00'],
    [-3, '0:00'],
    [Number.NaN, '0:00'],
    [undefined, '0:00'],
    ['abc', '0:00'],
  ])('%j reads %s', (secs, text) => {
    expect(formatDurationBadge(secs)).toBe(text);
  });
});

describe('formatRelativeDate', () => {
  const now = new Date(2025, 2, 10, 12, 0, 0);
  const local = (d: number, h: number, m: number) => {
    const pad = (n: number) => String(n).padStart(2, '0');
    return `2025-03-${pad(d)} ${pad(h)}:${pad(m)}:00`;
  };
  it.each([
    ['', ''],
    [local(10, 11, 59), 'Just now'],
    [local(10, 13, 0), 'Just now'],
    [local(10, 11, 55), '5m ago'],
    [local(10, 9, 0), '3h ago'],
    [local(9, 11, 0), 'Yesterday'],
    [local(6, 11, 0), '4d ago'],
    ['not a date', 'not a date'],
  ])('%j reads %j', (text, expected) => {
    expect(formatRelativeDate(text, now)).toBe(expected);
  });

  it('reads the editor ISO stamps as UTC instants', () => {
    const iso = new Date(now.getTime() - 10 * 60_000).toISOString();
    expect(formatRelativeDate(iso, now)).toBe('10m ago');
  });

  it('falls back to a short month and day after a week', () => {
    expect(formatRelativeDate('2025-01-05 08:00:00', now, 'en-US')).toBe('Jan 5');
  });
});

describe('projectCountLabel', () => {
  it.each([
    [0, '0 Projects'],
    [1, '1 Project'],
    [3, '3 Projects'],
  ])('%d reads %s', (count, text) => {
    expect(projectCountLabel(count)).toBe(text);
  });
});

describe('applyCardUpdate', () => {
  const list = [entry('a', '/p/a'), { ...entry('b', '/p/b'), duration_secs: 12 }];
  it.each([
    ['a thumbnail and a length for a card without either', { session_dir: '/p/a', thumbnail_path: '/p/a/thumbnail.jpg', duration_secs: 3.5 }, 0, { thumbnail_path: '/p/a/thumbnail.jpg', duration_secs: 3.5 }],
    ['a stored length is kept', { session_dir: '/p/b', thumbnail_path: null, duration_secs: 99 }, 1, { thumbnail_path: null, duration_secs: 12 }],
    ['what was not made leaves the card as it was', { session_dir: '/p/a', thumbnail_path: null, duration_secs: null }, 0, { thumbnail_path: null, duration_secs: 0 }],
  ])('%s', (_name, update, index, expected) => {
    const next = applyCardUpdate(list, update);
    expect(next[index]).toMatchObject(expected);
    expect(list[index]).toEqual(index === 0 ? entry('a', '/p/a') : { ...entry('b', '/p/b'), duration_secs: 12 });
  });

  it('fills several cards at once and keeps the objects of the cards it does not name', () => {
    const three = [...list, entry('c', '/p/c')];
    const next = applyCardUpdates(three, [
      { session_dir: '/p/c', thumbnail_path: '/p/c/thumbnail.jpg', duration_secs: null },
      { session_dir: '/p/a', thumbnail_path: '/p/a/thumbnail.jpg', duration_secs: null },
      { session_dir: '/p/a', thumbnail_path: null, duration_secs: 4 },
    ]);
    expect(next[0]).toMatchObject({ thumbnail_path: '/p/a/thumbnail.jpg', duration_secs: 4 });
    expect(next[1]).toBe(three[1]);
    expect(next[2]).toMatchObject({ thumbnail_path: '/p/c/thumbnail.jpg' });
    expect(applyCardUpdates(three, [])).toBe(three);
  });

  it('answers the same list for a card no longer listed', () => {
    expect(applyCardUpdate(list, { session_dir: '/p/gone', thumbnail_path: '/p/gone/thumbnail.jpg', duration_secs: 1 })).toBe(list);
  });
});


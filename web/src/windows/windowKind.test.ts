import { describe, expect, it } from 'vitest';

import { detectWindowKind, isTransparentKind } from './windowKind';

describe('detectWindowKind', () => {
  it.each([
    { label: 'main', search: '', hash: '', kind: 'main' },
    { label: 'overlay', search: '', hash: '', kind: 'overlay' },
    { label: 'recording_border', search: '', hash: '', kind: 'recording_border' },
    { label: 'main', search: '?window=overlay', hash: '', kind: 'overlay' },
    { label: 'main', search: '?overlay', hash: '', kind: 'overlay' },
    { label: 'main', search: '?debug=1&window=overlay', hash: '', kind: 'overlay' },
    { label: 'main', search: '', hash: '#overlay', kind: 'overlay' },
    { label: 'main', search: '', hash: '#/overlay', kind: 'overlay' },
    { label: 'main', search: '', hash: '#window=overlay', kind: 'overlay' },
    // Only the marker parameter counts, not any address that contains the word.
    { label: 'main', search: '?project=overlay_demo', hash: '', kind: 'main' },
    { label: 'main', search: '?window=overlays', hash: '', kind: 'main' },
    { label: 'main', search: '', hash: '#overlay-settings', kind: 'main' },
    { label: 'recording_border', search: '?file=/home/a/overlay.mp4', hash: '', kind: 'recording_border' },
    { label: undefined, search: '', hash: '', kind: 'main' },
    { label: 'other', search: '', hash: '', kind: 'other' },
  ])('$label $search$hash -> $kind', ({ label, search, hash, kind }) => {
    expect(detectWindowKind(label, search, hash)).toBe(kind);
  });

  it('only the overlay and the recording frame are transparent', () => {
    expect(['main', 'overlay', 'recording_border'].map(isTransparentKind)).toEqual([false, true, true]);
  });
});

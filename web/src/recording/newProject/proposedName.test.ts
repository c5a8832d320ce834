import { describe, expect, it } from 'vitest';

import { confirmedProject, proposedProjectName } from './proposedName';

describe('new project names', () => {
  it.each([
    [new Date(2025, 2, 3, 9, 5, 59), 'Recording_20250303_0905'],
    [new Date(2025, 2, 3, 9, 6), 'Recording_20250303_0906'],
    [new Date(2026, 11, 31, 23, 59), 'Recording_20261231_2359'],
    [new Date(2026, 0, 1, 0, 0), 'Recording_20260101_0000'],
  ])('%s proposes %s', (now, name) => {
    expect(proposedProjectName(now)).toBe(name);
  });

  it.each([
    ['  My Tutorial ', ' /home/u/Clips ', { name: 'My Tutorial', folder: '/home/u/Clips' }],
    ['   ', '', { name: 'Untitled Project', folder: '' }],
  ])('confirming %j in %j', (name, folder, expected) => {
    expect(confirmedProject(name, folder)).toEqual(expected);
  });
});

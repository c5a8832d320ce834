// The name the new-project dialog proposes: "Recording_" and the local date
// and time to the minute, as in Recording_20250303_0905.

const two = (n: number) => String(n).padStart(2, '0');

export function proposedProjectName(now: Date): string {
  const date = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  return `Recording_${date}_${two(now.getHours())}${two(now.getMinutes())}`;
}

/** What confirming sends: the trimmed name ("Untitled Project" when blank) and the trimmed folder. */
export function confirmedProject(name: string, folder: string): { name: string; folder: string } {
  return { name: name.trim() || 'Untitled Project', folder: folder.trim() };
}

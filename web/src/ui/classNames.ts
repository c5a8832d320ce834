/** Joins the truthy class names with spaces. */
export function cx(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(' ');
}

/** The focus ring every control shares (keyboard focus only). */
export const focusRing =
  'outline-none focus-visible:ring-2 focus-visible:ring-violet-500/70 focus-visible:ring-offset-1 focus-visible:ring-offset-surface';

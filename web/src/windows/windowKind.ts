// The window kind, taken once at page load: "overlay" when the address carries
// the overlay marker, else the window's label, else "main".
export type WindowKind = 'main' | 'overlay' | 'recording_border' | (string & {});

// The marker is a parameter of its own: "?window=overlay" or a bare
// "?overlay" in the query, "#overlay" (or "#window=overlay") as the fragment.
// Other parameters that merely contain the word do not count.
export function hasOverlayMarker(search: string, hash: string): boolean {
  const query = new URLSearchParams(search.startsWith('?') ? search.slice(1) : search);
  if (query.get('window') === 'overlay' || query.has('overlay')) return true;
  const fragment = (hash.startsWith('#') ? hash.slice(1) : hash).replace(/^\//, '');
  if (fragment === 'overlay') return true;
  return new URLSearchParams(fragment).get('window') === 'overlay';
}

export function detectWindowKind(label: string | undefined, search: string, hash: string): WindowKind {
  if (hasOverlayMarker(search, hash)) return 'overlay';
  return label ? label : 'main';
}

export function isTransparentKind(kind: WindowKind): boolean {
  return kind === 'overlay' || kind === 'recording_border';
}

/** Clears the page's own backgrounds so the window shows only what its root draws. */
export function makeBackgroundTransparent(doc: Document): void {
  for (const element of [doc.documentElement, doc.body]) {
    element.style.setProperty('background', 'transparent', 'important');
  }
}

// The overlay and the recording frame show nothing but what their root draws.
export function applyTransparentWindow(doc: Document): void {
  for (const element of [doc.documentElement, doc.body]) element.classList.add('transparent-window');
  makeBackgroundTransparent(doc);
}

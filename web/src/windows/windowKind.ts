// The window kind, taken once at page load: "overlay" when the address carries
// the overlay marker, else the window's label, else "main".
export type WindowKind = 'main' | 'overlay' | 'recording_border' | (string & {});

export function detectWindowKind(label: string | undefined, search: string, hash: string): WindowKind {
  if (search.includes('window=overlay') || search.includes('overlay') || hash.includes('overlay')) {
    return 'overlay';
  }
  return label ? label : 'main';
}

export function isTransparentKind(kind: WindowKind): boolean {
  return kind === 'overlay' || kind === 'recording_border';
}

// The overlay and the recording frame show nothing but what their root draws.
export function applyTransparentWindow(doc: Document): void {
  for (const element of [doc.documentElement, doc.body]) {
    element.classList.add('transparent-window');
    element.style.setProperty('background', 'transparent', 'important');
  }
}

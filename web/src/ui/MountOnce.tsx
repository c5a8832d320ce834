// A part drawn only from the first render that allows it, and kept from then
// on: what the editor holds back for its first picture appears once, and a
// later hold (another project opening) never takes it away again.
import { useState, type ReactNode } from 'react';

export interface MountOnceProps {
  /** The part may be drawn; once it was, it stays whatever this says later. */
  ready: boolean;
  /** Stands in its place until then, at its size. */
  placeholder?: ReactNode;
  children: ReactNode;
}

export function MountOnce({ ready, placeholder = null, children }: MountOnceProps) {
  const [mounted, setMounted] = useState(ready);
  if (ready && !mounted) setMounted(true);
  return <>{mounted || ready ? children : placeholder}</>;
}

import { Toaster } from 'sonner';

import { AppShell } from '../editor/AppShell';
import { FloatingRecorderBar } from './FloatingRecorderBar';
import { RecordingBorder } from './RecordingBorder';
import type { WindowKind } from './windowKind';

/** The root of the page: one per window kind, fixed for the page's life. */
export function WindowRouter({ kind }: { kind: WindowKind }) {
  if (kind === 'overlay') return <FloatingRecorderBar />;
  if (kind === 'recording_border') return <RecordingBorder />;
  return (
    <>
      <Toaster theme="dark" position="bottom-right" />
      <AppShell />
    </>
  );
}

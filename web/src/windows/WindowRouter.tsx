import { Toaster } from 'sonner';

import { AppShell } from '../editor/AppShell';
import { ErrorBoundary } from '../ui/ErrorBoundary';
import { FloatingRecorderBar } from './FloatingRecorderBar';
import { RecordingBorder } from './RecordingBorder';
import type { WindowKind } from './windowKind';

/** The root of the page: one per window kind, fixed for the page's life. */
export function WindowRouter({ kind }: { kind: WindowKind }) {
  if (kind === 'overlay') {
    return (
      <ErrorBoundary area="The recorder bar" fullWindow>
        <FloatingRecorderBar />
      </ErrorBoundary>
    );
  }
  if (kind === 'recording_border') {
    return (
      <ErrorBoundary area="The recording frame" silent>
        <RecordingBorder />
      </ErrorBoundary>
    );
  }
  return (
    <>
      <Toaster theme="dark" position="bottom-right" />
      <ErrorBoundary area="This window" fullWindow>
        <AppShell />
      </ErrorBoundary>
    </>
  );
}

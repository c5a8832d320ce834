import type { ComponentType } from 'react';
import { Toaster } from 'sonner';

import { EditorPlaceholder } from './EditorPlaceholder';
import { FloatingRecorderBar } from './FloatingRecorderBar';
import { RecordingBorder } from './RecordingBorder';
import type { WindowKind } from './windowKind';

// The editor's root, taken from the build when its module is present.
const editorModules = import.meta.glob<{ AppShell?: ComponentType; default?: ComponentType }>(
  '../editor/AppShell.tsx',
  { eager: true },
);
const editorModule = Object.values(editorModules)[0];
const AppShell: ComponentType = editorModule?.AppShell ?? editorModule?.default ?? EditorPlaceholder;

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

import { Circle } from 'lucide-react';
import { Toaster } from 'sonner';

import logo from '../assets/logo.jpeg';
import { wallpaperImages } from '../preview/wallpapers';
import type { WindowKind } from './windowKind';

// The editor's place until its own screens land: the title bar and an empty stage.
function EditorRoot() {
  return (
    <div className="flex h-full w-full flex-col bg-surface">
      <header className="panel-header">
        <div className="flex items-center gap-2">
          <img src={logo} alt="" className="h-6 w-6 rounded shadow-glow-sm" />
          <span className="text-sm font-semibold">Tavlet</span>
        </div>
        <span className="label-sm">v1.2.2</span>
      </header>
      <main
        className="flex flex-1 items-center justify-center bg-cover bg-center animate-fade-in"
        style={{ backgroundImage: `url(${wallpaperImages.silk_vortex})` }}
      >
        <div className="panel px-6 py-4 text-text-secondary">Ready to record</div>
      </main>
    </div>
  );
}

function RecorderBarRoot() {
  return (
    <div className="flex h-full w-full items-center justify-center gap-2 rounded-full bg-surface-50/90 font-mono text-sm">
      <Circle className="recording-dot" />
      <span>00:00</span>
    </div>
  );
}

function RecordingBorderRoot() {
  return <div className="h-full w-full rounded-md border-2 border-accent" />;
}

export function WindowRouter({ kind }: { kind: WindowKind }) {
  if (kind === 'overlay') return <RecorderBarRoot />;
  if (kind === 'recording_border') return <RecordingBorderRoot />;
  return (
    <>
      <Toaster theme="dark" position="bottom-right" />
      <EditorRoot />
    </>
  );
}

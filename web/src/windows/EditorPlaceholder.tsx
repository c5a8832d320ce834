import logo from '../assets/logo.jpeg';
import { wallpaperImages } from '../preview/wallpapers';

// Shown in `main` only while the editor's own root is not part of the build.
export function EditorPlaceholder() {
  return (
    <div className="flex h-full w-full flex-col bg-surface">
      <header className="panel-header">
        <div className="flex items-center gap-2">
          <img src={logo} alt="" className="h-6 w-6 rounded shadow-glow-sm" />
          <span className="text-sm font-semibold">Tavlet</span>
        </div>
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

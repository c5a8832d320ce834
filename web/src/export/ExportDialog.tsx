// The export dialog: settings, progress and result of one export. It stays
// mounted while closed so that it follows an export's events to the end.
import { Download, Film, FolderOpen, X } from 'lucide-react';
import { useRef, type ReactNode } from 'react';

import { useModalFocus } from '../ui';
import { ExportProgress } from './ExportProgress';
import { ExportChips, ExportSettings } from './ExportSettings';
import { exportAspectRatio } from './exportDialogModel';
import { useExportDialog, type ExportDialogProps } from './useExportDialog';

const plainButton =
  'flex items-center gap-2 rounded-lg border border-white/10 bg-white/[0.04] px-4 py-2 text-sm font-medium text-text-primary transition-colors hover:bg-white/[0.08] focus-visible:outline focus-visible:outline-2 focus-visible:outline-violet-500';
const primaryButton =
  'flex items-center gap-2 rounded-lg bg-gradient-to-r from-violet-600 to-indigo-600 px-4 py-2 text-sm font-semibold text-white shadow-lg transition-opacity hover:opacity-90 focus-visible:outline focus-visible:outline-2 focus-visible:outline-violet-300 disabled:cursor-not-allowed disabled:opacity-40';

function Footer({ children }: { children: ReactNode }) {
  return <div className="flex justify-end gap-2 border-t border-white/10 pt-4">{children}</div>;
}

export function ExportDialog(props: ExportDialogProps) {
  const { state: s, runActive, choosingFile, startExport, cancelExport, openVideo, choose } = useExportDialog(props);
  const card = useRef<HTMLDivElement>(null);
  // Focus stays inside while it is open; Escape is Cancel while no export runs.
  useModalFocus(card, props.isOpen, s.isExporting ? undefined : props.onClose);
  if (!props.isOpen) return null;
  const title = s.isComplete ? 'Export Complete' : s.isExporting ? 'Exporting Video' : 'Export Video';
  const choosing = !s.isExporting && !s.isComplete;
  const aspect = exportAspectRatio(props.aspectRatio);

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 backdrop-blur-sm">
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-labelledby="export-dialog-title"
        tabIndex={-1}
        className="outline-none flex w-[480px] max-w-[calc(100vw-32px)] flex-col gap-5 rounded-2xl border border-white/10 bg-[#0c0c12] p-6 shadow-2xl"
      >
        <div className="flex items-center gap-3">
          <div className="flex h-9 w-9 items-center justify-center rounded-lg bg-gradient-to-br from-violet-500 to-indigo-600">
            <Film className="h-4 w-4 text-white" aria-hidden />
          </div>
          <h2 id="export-dialog-title" className="flex-1 text-base font-semibold text-text-primary">
            {title}
          </h2>
          {!s.isExporting && (
            <button type="button" aria-label="Close" className="btn-icon" onClick={props.onClose}>
              <X className="h-4 w-4" aria-hidden />
            </button>
          )}
        </div>

        {choosing ? (
          <ExportSettings choices={s} onChange={choose} aspectRatio={aspect} />
        ) : (
          <ExportChips resolution={s.chosenResolution} fps={s.chosenFps} aspectRatio={aspect} />
        )}

        {(s.isExporting || s.isComplete) && <ExportProgress {...s} />}

        {choosing && s.lastError !== '' && (
          <div role="alert" className="select-text break-words rounded-lg border border-red-500/30 bg-red-500/10 px-3 py-2 text-xs text-red-200">
            {`Export failed: ${s.lastError}`}
          </div>
        )}
        {choosing && runActive && (
          <p className="text-xs text-text-secondary" data-testid="export-waiting">
            The cancelled export is still stopping; Export is available again once it has ended.
          </p>
        )}

        {s.isComplete ? (
          <Footer>
            <button type="button" className={plainButton} onClick={props.onClose}>
              Close
            </button>
            <button type="button" className={primaryButton} onClick={() => void openVideo()}>
              <FolderOpen className="h-4 w-4" aria-hidden />
              Open Video
            </button>
          </Footer>
        ) : s.isExporting ? (
          <Footer>
            <button type="button" className={plainButton} onClick={() => void cancelExport()}>
              <X className="h-4 w-4" aria-hidden />
              Cancel
            </button>
          </Footer>
        ) : (
          <Footer>
            <button type="button" className={plainButton} onClick={props.onClose}>
              Cancel
            </button>
            <button type="button" className={primaryButton} disabled={runActive || choosingFile} onClick={() => void startExport()}>
              <Download className="h-4 w-4" aria-hidden />
              Export
            </button>
          </Footer>
        )}
      </div>
    </div>
  );
}

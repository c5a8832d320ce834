import { HardDrive, Mic, ShieldCheck, X } from 'lucide-react';

import { useRef } from 'react';

import { useModalFocus } from '../ui';

export interface PrivacyPageProps {
  isOpen: boolean;
  onClose(): void;
  /** The application version shown in the footer. */
  version: string;
}

export function PrivacyPage({ isOpen, onClose, version }: PrivacyPageProps) {
  const card = useRef<HTMLDivElement>(null);
  useModalFocus(card, isOpen, onClose);
  if (!isOpen) return null;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/85 backdrop-blur-md animate-fade-in">
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-label="Privacy Policy & Security"
        tabIndex={-1}
        className="outline-none flex max-h-[85vh] w-[560px] max-w-[95vw] flex-col overflow-hidden rounded-2xl border border-violet-500/20 bg-surface shadow-tooltip"
      >
        <header className="flex items-start gap-3 border-b border-hairline px-6 py-4">
          <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-violet-500/15 text-violet-300">
            <ShieldCheck className="h-4 w-4" />
          </div>
          <div className="flex-1">
            <h2 className="text-base font-bold text-text-primary">Privacy Policy & Security</h2>
            <p className="text-xs text-text-secondary">Tavlet 100% On-Device Privacy Architecture</p>
          </div>
          <button type="button" onClick={onClose} className="btn-icon" title="Close" aria-label="Close">
            <X className="h-4 w-4" />
          </button>
        </header>
        <div className="custom-scrollbar flex flex-col gap-4 overflow-y-auto px-6 py-5 text-sm">
          <section className="rounded-xl border border-violet-500/30 bg-violet-500/10 p-4">
            <h3 className="mb-1 flex items-center gap-2 font-semibold text-violet-200">
              <HardDrive className="h-4 w-4" /> 100% Local On-Device Processing
            </h3>
            <p className="text-text-secondary">
              All screen captures, video recordings, audio tracks, and webcam overlays are processed, composited, and
              saved strictly on your local computer. No recorded media is ever uploaded, transmitted, or stored on any
              remote cloud server.
            </p>
          </section>
          <section className="rounded-xl border border-hairline bg-surface-50 p-4">
            <h3 className="mb-1 flex items-center gap-2 font-semibold text-text-primary">
              <Mic className="h-4 w-4 text-violet-300" /> Hardware Permissions
            </h3>
            <p className="text-text-secondary">
              Access to Microphone, System Audio, and Webcam is only used during active recording sessions initiated by
              you, and only for the duration of the recording.
            </p>
          </section>
        </div>
        <footer className="flex items-center justify-between border-t border-hairline px-6 py-3">
          <span className="text-xs text-text-muted">Tavlet v{version}</span>
          <button type="button" onClick={onClose} className="btn-secondary">
            Done
          </button>
        </footer>
      </div>
    </div>
  );
}

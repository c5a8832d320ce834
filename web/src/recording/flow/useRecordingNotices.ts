// Recordings a crash, a power cut or a full disk cut short are finished by the
// program when it starts; the editor says so once, whatever it opens first.
import { useEffect } from 'react';
import { toast } from 'sonner';

import { backendApi } from '../../api/backendApi';

export type ShowNotice = (message: string) => void;

const stickyWarning: ShowNotice = (message) => {
  toast.warning(message, { duration: Infinity, action: { label: 'OK', onClick: () => undefined } });
};

let taken: Promise<void> | null = null;

/** Takes the program's notices once per page and shows each. */
export function showRecordingNotices(
  take: () => Promise<unknown> = backendApi.takeRecordingNotices,
  show: ShowNotice = stickyWarning,
): Promise<void> {
  // Once per page: a second mount (or a second editor root) finds them taken.
  taken ??= take().then(
    (notices) => {
      if (!Array.isArray(notices)) return;
      for (const notice of notices) {
        if (typeof notice === 'string' && notice) show(notice);
      }
    },
    (error: unknown) => console.warn('[Tavlet] Could not ask for recording notices:', error),
  );
  return taken;
}

export function useRecordingNotices(): void {
  useEffect(() => {
    void showRecordingNotices();
  }, []);
}

/** For tests: forget that the notices were taken. */
export function resetRecordingNoticesForTest(): void {
  taken = null;
}

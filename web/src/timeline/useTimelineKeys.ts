// The timeline's page key handler, registered while the timeline exists.
import { useEffect } from 'react';
import { editorMayTakeKey } from '../ui/keys';
import { isMacPlatform, matchShortcut } from './shortcuts';
import type { TimelineKeyAction } from './shortcuts';

export interface KeyTargets {
  selectionPending(): boolean;
  keyframeSelected(): boolean;
  run(action: TimelineKeyAction): void;
}

export function useTimelineKeys(targets: { readonly current: KeyTargets }): void {
  useEffect(() => {
    const isMac = isMacPlatform(navigator.userAgent);
    const onKeyDown = (event: KeyboardEvent) => {
      // An open dialog or a focused control that handles the key keeps it.
      if (!editorMayTakeKey(event)) return;
      const t = targets.current;
      const row = matchShortcut(event, {
        selectionPending: t.selectionPending(),
        keyframeSelected: t.keyframeSelected(),
        isMac,
      });
      if (!row) return;
      if (row.preventDefault) event.preventDefault();
      t.run(row.action);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [targets]);
}

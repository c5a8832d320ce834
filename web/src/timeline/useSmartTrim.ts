// The "Trim Silence" action: asks the native smart trim for the silent
// stretches of the last scene's session and turns them into cuts.
import { useCallback, useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { backendApi } from '../api/backendApi';
import { SMART_TRIM_TEXT, errorText, mergeSmartTrimCuts, planSmartTrim, sameAnalysedScene, smartTrimSummary } from './smartTrim';
import type { TimelineLive } from './types';

export function useSmartTrim(live: { readonly current: TimelineLive }) {
  const [isTrimming, setIsTrimming] = useState(false);
  const runningRef = useRef(false);
  const mountedRef = useRef(true);
  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  const runTrimSilence = useCallback(async () => {
    if (runningRef.current) return;
    const plan = planSmartTrim(live.current.props.scenes, live.current.map.totalRecordingMs);
    if (!plan) {
      toast.error(SMART_TRIM_TEXT.noSession);
      return;
    }
    runningRef.current = true;
    setIsTrimming(true);
    const id = toast.loading(SMART_TRIM_TEXT.analysing);
    try {
      const result = await backendApi.runSmartTrim(plan.request);
      const returned = result?.cuts ?? [];
      // Another project (or another session at that place) was opened while the analysis ran.
      if (!sameAnalysedScene(plan, live.current.props.scenes)) {
        toast.dismiss(id);
        return;
      }
      if (returned.length === 0) {
        toast.info(SMART_TRIM_TEXT.nothingFound, { id, duration: 3500 });
        return;
      }
      // Merged into the cuts as they stand now, so edits made meanwhile are kept.
      const merged = mergeSmartTrimCuts(live.current.props.cuts, returned, plan.offsetMs);
      live.current.props.onCutsChange(merged);
      toast.success(smartTrimSummary(returned.length, merged), { id, duration: 4000 });
    } catch (error) {
      toast.error(SMART_TRIM_TEXT.failed + errorText(error), { id });
    } finally {
      runningRef.current = false;
      if (mountedRef.current) setIsTrimming(false);
    }
  }, [live]);

  return { isTrimming, runTrimSilence };
}

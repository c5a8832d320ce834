// React binding of the recording flow: one controller for the editor's life,
// always calling the newest editor actions, with the native events it answers
// registered once and removed when the editor goes away.
import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { toast } from 'sonner';

import { backendApi } from '../../api/backendApi';
import { listenNative } from '../../api/events';
import type { AppStatus } from '../../api/types';
import { stopAllWebcamStreams } from '../camera/webcamStreams';
import { playCountdownChime } from './chime';
import { RecordingFlow, type RecordingFlowDeps, type RecordingFlowView } from './recordingFlow';

/** The editor's inputs; the command client, camera release, chime and toasts have defaults. */
export type RecordingFlowInputs<P> = Omit<
  RecordingFlowDeps<P>,
  'commands' | 'initialStatus' | 'stopAllWebcamStreams' | 'playChime' | 'notify'
> &
  Partial<Pick<RecordingFlowDeps<P>, 'commands' | 'stopAllWebcamStreams' | 'playChime' | 'notify'>> & {
    /** The editor's current status record. */
    appStatus: AppStatus;
  };

export interface RecordingFlowApi extends RecordingFlowView {
  /** The Record/Stop button and the stage's Stop button. */
  handleRecordClick(): Promise<void>;
  /** The recording setup's "Start Recording" (after it closed itself). */
  startRecordingFlow(): Promise<void>;
  /** "Append Recording": records a take that joins the open project's session. */
  startAppendRecording(): Promise<void>;
  /** The Pause/Resume button. */
  togglePauseResume(): Promise<void>;
  /** The window is asked to close; true when the recording takes the close over. */
  onCloseRequested(): boolean;
  /** Record with the fallback microphone (true) or go back to the setup (false). */
  answerMissingMicrophone(goOn: boolean): void;
  /** Quit at once (true) or keep finishing (false). */
  answerQuitNow(quitNow: boolean): void;
}

/** Keys that cancel a recording before it starts (the countdown card names F10 and Ctrl+Esc). */
export function isCancelKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey'>): boolean {
  return event.key === 'Escape' || event.key === 'F10';
}

/** Phases in which the page's controls are covered (countdown, start, processing veil): keys must not reach them. */
const COVERED_PHASES = new Set(['countdown', 'starting', 'processing', 'quitting']);

const sonnerNotifier: RecordingFlowDeps<unknown>['notify'] = {
  error: (message, action) => {
    toast.error(message, action ? { action, duration: Infinity } : undefined);
  },
  info: (message, action) => {
    toast.info(message, action ? { action, duration: Infinity } : undefined);
  },
};

export function useRecordingFlow<P>(inputs: RecordingFlowInputs<P>): RecordingFlowApi {
  const latest = useRef(inputs);
  latest.current = inputs;

  const flow = useMemo(() => {
    // Every dependency goes through `latest`, so the controller made once
    // always reaches the editor's newest state and actions.
    const deps: RecordingFlowDeps<P> = {
      get commands() {
        return latest.current.commands ?? backendApi;
      },
      initialStatus: inputs.appStatus,
      setAppStatus: (s) => latest.current.setAppStatus(s),
      buildConfig: () => latest.current.buildConfig(),
      hasScenes: () => latest.current.hasScenes(),
      getMode: () => latest.current.getMode(),
      setMode: (m) => latest.current.setMode(m),
      openSetup: () => latest.current.openSetup(),
      runSaveGuard: (p) => latest.current.runSaveGuard(p),
      getProjectState: () => latest.current.getProjectState(),
      resetProjectForRecording: () => latest.current.resetProjectForRecording(),
      restoreProject: (state) => latest.current.restoreProject(state),
      loadRecordedSession: (dir, type, video) => latest.current.loadRecordedSession(dir, type, video),
      appendTarget: () => latest.current.appendTarget?.() ?? '',
      appendRecordedSession: (target, source) =>
        latest.current.appendRecordedSession?.(target, source) ?? Promise.reject(new Error('Appending is not available')),
      getProjectNameField: () => latest.current.getProjectNameField(),
      setRecordedProjectIdentity: (identity) => latest.current.setRecordedProjectIdentity(identity),
      stopAllWebcamStreams: () => (latest.current.stopAllWebcamStreams ?? stopAllWebcamStreams)(),
      playChime: (kind) => (latest.current.playChime ?? playCountdownChime)(kind),
      notify: {
        error: (m, a) => {
          const notify = latest.current.notify ?? sonnerNotifier;
          if (a) notify.error(m, a);
          else notify.error(m);
        },
        info: (m, a) => {
          const notify = latest.current.notify ?? sonnerNotifier;
          (notify.info ?? notify.error)(m, a);
        },
      },
      setAudioDevices: (devices) => latest.current.setAudioDevices?.(devices),
      restoreMainWindow: () => latest.current.restoreMainWindow?.() ?? Promise.resolve(),
      hideRecordingWindows: () => latest.current.hideRecordingWindows?.() ?? Promise.resolve(),
      saveProject: () => latest.current.saveProject?.() ?? Promise.resolve(false),
      closeEditor: () => latest.current.closeEditor?.(),
      quitApp: () => latest.current.quitApp?.() ?? Promise.resolve(),
      now: () => latest.current.now?.() ?? Date.now(),
    };
    return new RecordingFlow<P>(deps);
    // One controller for the editor's life; `latest` keeps its inputs current.
  }, []);

  useEffect(() => {
    flow.adoptStatus(inputs.appStatus);
  }, [flow, inputs.appStatus]);

  useEffect(() => {
    const stops = [
      listenNative('recording-stopping', () => flow.onRecordingStopping()),
      listenNative('recording-stopped', (payload) => void flow.onRecordingStopped(payload)),
      listenNative('session-finished', (payload) => flow.onSessionFinished(payload)),
      listenNative('session-mixing', (payload) => flow.onSessionMixing(payload)),
      listenNative('stop-recording-requested', () => flow.onStopRequested()),
      listenNative('toggle-pause-requested', () => flow.onTogglePauseRequested()),
      listenNative('recording-paused', () => flow.onPausedChanged(true)),
      listenNative('recording-resumed', () => flow.onPausedChanged(false)),
    ];
    return () => {
      for (const stop of stops) stop();
    };
  }, [flow]);

  useEffect(() => {
    flow.attach();
    return () => flow.detach();
  }, [flow]);

  const view = useSyncExternalStore(flow.subscribe, flow.getView, flow.getView);

  // Before the start Escape, F10 and Ctrl+Esc cancel; while the page is
  // covered (countdown, start, processing veil) no other key reaches a control
  // behind it: Enter or Space on a focused button must not start anything.
  const covered = COVERED_PHASES.has(view.phase) || view.isProcessing || view.phase === 'preparing';
  useEffect(() => {
    if (!covered) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.type === 'keydown' && isCancelKey(event) && flow.onCancelKey()) {
        event.preventDefault();
        event.stopPropagation();
        return;
      }
      // The microphone and quit questions take their own keys.
      const shown = flow.getView();
      if (shown.missingMic || shown.confirmQuit) return;
      // A button acts on Enter's keydown and on Space's keyup: both are held back.
      if (event.key === 'Enter' || event.key === ' ' || event.key === 'Spacebar') {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
    };
  }, [flow, covered]);

  return {
    ...view,
    handleRecordClick: flow.handleRecordClick,
    startRecordingFlow: flow.startRecordingFlow,
    startAppendRecording: flow.startAppendRecording,
    togglePauseResume: flow.togglePauseResume,
    onCloseRequested: flow.onCloseRequested,
    answerMissingMicrophone: flow.answerMissingMicrophone,
    answerQuitNow: flow.answerQuitNow,
  };
}

// The editor window's root: holds the one editor state and hands each area
// its slice and the named actions that change it.
import { useCallback, useEffect, useMemo, useRef } from 'react';

import { ExportDialog, useNativeExportActive, useOfflineExportHandler } from '../export';
import { ProjectsLibrary } from '../library/ProjectsLibrary';
import { setExportClockMode } from '../preview/previewClock';
import { StudioCanvas } from '../preview/StudioCanvas';
import { warmFirstFrame } from '../preview/warmFirstFrame';
import { buildRecordingConfig, DEFAULT_SAVE_LOCATION_TEXT, micNameFor } from '../project/choices/recordingChoices';
import { CountdownOverlay } from '../recording/flow/CountdownOverlay';
import { ProcessingOverlay } from '../recording/flow/ProcessingOverlay';
import { MissingMicrophoneDialog, QuitNowDialog } from '../recording/flow/RecordingQuestions';
import { useRecordingFlow } from '../recording/flow/useRecordingFlow';
import { useRecordingNotices } from '../recording/flow/useRecordingNotices';
import { NewProjectDialog } from '../recording/newProject/NewProjectDialog';
import { PreFlight } from '../recording/setup/PreFlight';
import { CanvasPreview } from '../recording/stage/CanvasPreview';
import { AudioSourcePicker } from '../recording/toolbar/AudioSourcePicker';
import { FpsSegment } from '../recording/toolbar/FpsSegment';
import { LevelMeter } from '../recording/toolbar/LevelMeter';
import { useAudioLevel } from '../recording/toolbar/useAudioLevel';
import { useMeterAllowed } from '../recording/toolbar/meterConsent';
import { WebcamControls } from '../recording/toolbar/WebcamControls';
import { SupportForm } from '../support/SupportForm';
import { ErrorBoundary } from '../ui/ErrorBoundary';
import { Timeline } from '../timeline/Timeline';
import { categoryShowing } from './inspector/backgroundPresets';
import { Inspector } from './inspector/Inspector';
import { EditWorkspace } from './layout/EditWorkspace';
import { EditorLayout } from './layout/EditorLayout';
import { useEditorShortcuts } from './layout/editorShortcuts';
import { ProjectMenu } from './layout/ProjectMenu';
import { revealSessionFolder } from './layout/revealSession';
import { StatusBar } from './layout/StatusBar';
import { TitleBar } from './layout/TitleBar';
import { Toolbar } from './layout/Toolbar';
import { totalDurationMs } from '../project/model/document';
import { appendTargetOf } from '../project/session/appendToSession';
import { buildPreviewConfig } from '../project/model/types';
import { DamagedDocumentDialog } from './opening/DamagedDocumentDialog';
import { SaveChangesDialog } from './saving/SaveChangesDialog';
import type { EditorDeps } from '../project/state/deps';
import { useEditorState } from '../project/state/useEditorState';
import { recordingBusy } from '../project/state/transitions';
import { getCurrentWindow } from '../api/window';
import { releasePressedControl } from '../ui/keys';

const ACTIVE_SHORTCUT = 'Ctrl + Shift + R';

/** Scrolls an inspector section into view once it is drawn open, and puts the focus on its header. */
function revealInspectorSection(panel: string): void {
  requestAnimationFrame(() => {
    const section = document.getElementById(`inspector-${panel}`);
    section?.scrollIntoView({ block: 'start' });
    section?.querySelector<HTMLElement>('button[aria-expanded]')?.focus();
  });
}

/** Brings the editor back after a recording that did not start, so its error is seen. */
async function restoreEditorWindow(): Promise<void> {
  const main = getCurrentWindow();
  await main.unminimize();
  await main.show();
  await main.setFocus();
}

export function AppShell({ deps }: { deps?: EditorDeps }) {
  const { state: s, actions: a, store } = useEditorState(deps);
  const config = useMemo(() => buildPreviewConfig(s.canvasConfig), [s.canvasConfig]);
  const status = s.appStatus;
  const isRecording = status.is_recording;
  // Prepared, counting down, recording or finishing: no project action, no setup.
  const busy = recordingBusy(s);
  const preparing = s.recordingPhase === 'preparing' || s.recordingPhase === 'countdown' || s.recordingPhase === 'starting';
  const hasScenes = s.scenes.length > 0;
  const sessionDir = hasScenes ? s.scenes[s.scenes.length - 1].sessionDir : '';
  const durationSecs = totalDurationMs(s.scenes) / 1000;
  const exporting = useNativeExportActive();
  // A video or a new take joins the open session; not while anything records or exports.
  const canAppend = sessionDir !== '' && !busy && !exporting;
  const webcamSrc = s.scenes[0]?.webcamSrc || null;
  // A session without a webcam recording shows no webcam tile at all.
  const canvasPreviewConfig = useMemo(() => ({ ...config, showWebcam: config.showWebcam && Boolean(webcamSrc) }), [config, webcamSrc]);

  const flow = useRecordingFlow({
    appStatus: status,
    setAppStatus: a.setAppStatus,
    buildConfig: () => buildRecordingConfig(store.getState()),
    hasScenes: () => store.getState().scenes.length > 0,
    getMode: () => store.getState().mode,
    setMode: a.setMode,
    openSetup: () => a.openDialog('recordingSetup'),
    runSaveGuard: a.runSaveGuard,
    getProjectState: a.captureProject,
    resetProjectForRecording: a.resetForRecording,
    restoreProject: a.restoreProject,
    loadRecordedSession: a.loadRecordedSession,
    appendTarget: () => appendTargetOf(store.getState()),
    appendRecordedSession: a.appendRecordedSession,
    getProjectNameField: () => store.getState().projectNameField,
    setRecordedProjectIdentity: a.setRecordedProjectIdentity,
    setAudioDevices: (audioDevices) => a.setDeviceLists({ audioDevices }),
    restoreMainWindow: restoreEditorWindow,
    saveProject: () => a.save(),
    closeEditor: a.requestClose,
    quitApp: a.executeCloseApp,
  });
  // The memoised areas below reach the flow through this, so they need not render again with it.
  const flowRef = useRef(flow);
  flowRef.current = flow;
  useRecordingNotices();
  // The flow drives the countdown and the processing veil; the state mirrors them for every reader.
  useEffect(() => a.setRecordingPhase(flow.phase), [a, flow.phase]);
  // A recording that ended (finished or cancelled) leaves no button focused:
  // the first Space afterwards plays what was recorded.
  const lastPhase = useRef(flow.phase);
  useEffect(() => {
    if (flow.phase === 'idle' && lastPhase.current !== 'idle') releasePressedControl();
    // The take keeps the look: its first frame in the editor finds the wallpaper and fonts loaded.
    if (flow.phase === 'recording' && lastPhase.current !== 'recording') warmFirstFrame(store.getState().canvasConfig);
    lastPhase.current = flow.phase;
  }, [flow.phase, store]);
  useEffect(() => {
    a.setCloseInterceptor(flow.onCloseRequested);
    return () => a.setCloseInterceptor(null);
  }, [a, flow.onCloseRequested]);
  useEffect(() => a.setCountdown(flow.countdown), [a, flow.countdown]);
  // Another project in the editor (opened, new or recorded): the Background
  // panel's tab is the one showing that project's background, so its swatch
  // is marked. The first project keeps the default tab.
  const shownBackground = useRef({ bgType: s.canvasConfig.bgType, category: s.bgCategory, epoch: s.projectEpoch });
  shownBackground.current = { ...shownBackground.current, bgType: s.canvasConfig.bgType, category: s.bgCategory };
  useEffect(() => {
    const shown = shownBackground.current;
    if (shown.epoch === s.projectEpoch) return;
    shown.epoch = s.projectEpoch;
    const category = categoryShowing(shown.bgType, shown.category);
    if (category !== shown.category) a.setBgCategory(category);
  }, [a, s.projectEpoch]);
  useEffect(() => a.setProcessing(flow.isProcessing), [a, flow.isProcessing]);
  useEffect(() => a.setStopping(flow.isStopping), [a, flow.isStopping]);

  // The toolbar meter measures the chosen microphone and the system audio in
  // record mode while nothing is being started or finished.
  const meterMic = s.micEnabled && s.selectedMic !== '' ? micNameFor(s.audioDevices, s.selectedMic) : null;
  const meterAllowed = useMeterAllowed();
  const meterActive =
    meterAllowed && s.mode === 'record' && (s.recordingPhase === 'idle' || s.recordingPhase === 'recording');
  const meterBars = useAudioLevel(meterActive, meterMic, s.systemAudioEnabled);

  useEditorShortcuts({
    save: () => void a.save(),
    saveAs: () => void a.saveAs(),
    open: a.requestOpenFile,
    newProject: a.requestNewProject,
    toggleLibrary: () => a.toggleDialog('projectsLibrary'),
  });
  useOfflineExportHandler({
    scenes: s.scenes,
    keyframes: s.keyframes,
    cuts: s.cuts,
    trackingEvents: s.trackingEvents,
    trimRange: s.trimRange,
    config,
    // The preview stops drawing while the native export takes the machine.
    onExportRunningChange: setExportClockMode,
  });

  // Stable, so that the memoised timeline renders only for what it shows.
  const previewCut = useCallback((startMs: number, endMs: number) => a.previewCut({ startMs, endMs }), [a]);

  const canvas = s.canvasConfig;
  // The areas are elements made once per change of what they show: an edit
  // on the timeline (a cut, an undo) then renders the timeline and the
  // preview, not every panel, menu and dialog of the window.
  const titleBar = useMemo(
    () => (
      <TitleBar
        mode={s.mode}
        onModeChange={a.setMode}
        isRecording={busy}
        onOpenLibrary={() => a.openDialog('projectsLibrary')}
        onOpenSupport={() => a.openDialog('support')}
        onOpenSettings={() => {
          a.openPanel('settings');
          revealInspectorSection('settings');
        }}
        projectMenu={
          <ProjectMenu
            projectName={s.projectName}
            onRenameProject={a.renameProject}
            saveStatus={s.saveStatus}
            onSave={() => void a.saveFromMenu()}
            onSaveAs={() => void a.saveAs()}
            onOpen={a.requestOpenFile}
            onNew={a.requestNewProject}
            onOpenLibrary={() => a.openDialog('projectsLibrary')}
            onRevealInExplorer={hasScenes ? () => void revealSessionFolder(sessionDir) : undefined}
            onImportVideo={() => void a.importVideo()}
            onAppendRecording={() => {
              a.warnAppendIsFinal();
              void flowRef.current.startAppendRecording();
            }}
            canAppend={canAppend}
            isRecording={busy}
            version={status.version}
          />
        }
      />
    ),
    [a, s.mode, busy, s.projectName, s.saveStatus, hasScenes, sessionDir, canAppend, status.version],
  );

  const toolbar = useMemo(
    () => (
      <Toolbar
        isRecording={isRecording}
        isPreparing={preparing}
        isPaused={status.is_paused}
        hasScenes={hasScenes}
        onTogglePause={() => void flowRef.current.togglePauseResume()}
        onRecordClick={() => void flowRef.current.handleRecordClick()}
        onOpenExport={() => a.openDialog('export')}
        audioControls={
          <>
            <AudioSourcePicker
              devices={s.audioDevices}
              micEnabled={s.micEnabled}
              systemAudioEnabled={s.systemAudioEnabled}
              selectedMic={s.selectedMic}
              onMicToggle={() => a.setRecordingChoices({ micEnabled: !s.micEnabled })}
              onSystemAudioToggle={() => a.setRecordingChoices({ systemAudioEnabled: !s.systemAudioEnabled })}
              onMicChange={(id) => a.setRecordingChoices({ selectedMic: id })}
              onMenuOpen={a.refreshDeviceLists}
            />
            <LevelMeter enabled={s.micEnabled || s.systemAudioEnabled} litBars={meterBars} label="Live dB" />
          </>
        }
        fpsSegment={<FpsSegment fps={s.fps} onChange={(fps) => a.setRecordingChoices({ fps })} isRecording={isRecording} />}
        webcamControls={
          <WebcamControls
            webcamEnabled={s.webcamEnabled}
            onToggle={() => a.setRecordingChoices({ webcamEnabled: !s.webcamEnabled })}
            devices={s.webcamDevices}
            selectedWebcam={s.selectedWebcam}
            onSelect={(id) => a.setRecordingChoices({ selectedWebcam: id })}
            onMenuOpen={a.refreshDeviceLists}
          />
        }
      />
    ),
    [
      a,
      isRecording,
      preparing,
      status.is_paused,
      hasScenes,
      s.audioDevices,
      s.micEnabled,
      s.systemAudioEnabled,
      s.selectedMic,
      meterBars,
      s.fps,
      s.webcamEnabled,
      s.webcamDevices,
      s.selectedWebcam,
    ],
  );

  const inspector = useMemo(
    () => (
      <Inspector
        mode={s.mode}
        isRecording={isRecording}
        isPreparing={preparing}
        isPaused={status.is_paused}
        durationSecs={status.duration_secs}
        webcamEnabled={s.webcamEnabled}
        panelsOpen={s.panelsOpen}
        onTogglePanel={a.togglePanel}
        canvasConfig={canvas}
        onCanvasChange={a.setCanvas}
        audioConfig={s.audioConfig}
        onAudioChange={a.setAudio}
        bgCategory={s.bgCategory}
        onBgCategoryChange={a.setBgCategory}
        fps={s.fps}
        onFpsChange={(fps) => a.setRecordingChoices({ fps })}
        resolution={s.resolution}
        onResolutionChange={(resolution) => a.setRecordingChoices({ resolution })}
        projectNameField={s.projectNameField}
        onProjectNameFieldChange={a.setProjectNameField}
        customOutputDir={s.customOutputDir}
        onCustomOutputDirChange={a.setCustomOutputDir}
      />
    ),
    [
      a,
      s.mode,
      isRecording,
      preparing,
      status.is_paused,
      status.duration_secs,
      s.webcamEnabled,
      s.panelsOpen,
      canvas,
      s.audioConfig,
      s.bgCategory,
      s.fps,
      s.resolution,
      s.projectNameField,
      s.customOutputDir,
    ],
  );

  const workspace =
    s.mode === 'record' ? (
      <CanvasPreview
        isRecording={isRecording}
        isPreparing={preparing}
        isPaused={status.is_paused}
        isCountingDown={flow.countdown !== null}
        source={s.captureSources.find((source) => source.id === s.selectedSourceId) ?? null}
        webcamEnabled={s.webcamEnabled}
        selectedWebcam={s.selectedWebcam}
        webcamDevices={s.webcamDevices}
        webcamShape={canvas.webcamShape}
        webcamSize={canvas.webcamSize}
        webcamBorderEnabled={canvas.webcamBorderEnabled}
        webcamBorderColor={canvas.webcamBorderColor}
        webcamBorderWidth={canvas.webcamBorderWidth}
        onStop={() => void flow.handleRecordClick()}
      />
    ) : (
      <EditWorkspace
        areaResetKey={s.projectEpoch}
        previewSplitRatio={s.previewSplitRatio}
        onPreviewSplitRatioChange={a.setSplitRatio}
        preview={
          <StudioCanvas
            scenes={s.scenes}
            keyframes={s.keyframes}
            trackingEvents={s.trackingEvents}
            isPlaying={s.isPlaying}
            seekTimeMs={s.seekTimeMs}
            config={canvasPreviewConfig}
            cuts={s.cuts}
            previewCutRange={s.previewCutRange}
            playEndMs={s.trimRange.outTimeMs}
            activeShortcut={ACTIVE_SHORTCUT}
            webcamSrc={webcamSrc}
            onTimeUpdate={a.onTimeUpdate}
            onAddKeyframeAtPosition={a.addKeyframeAt}
            onWebcamMove={a.moveWebcam}
            onPlayStateChange={a.setPlaying}
            onVideoTrouble={a.reportChangedVideo}
          />
        }
        timeline={
          hasScenes ? (
            <Timeline
              scenes={s.scenes}
              currentTimeMs={s.currentTimeMs}
              durationSecs={durationSecs}
              isPlaying={s.isPlaying}
              aspectRatio={canvas.aspectRatio}
              keyframes={s.keyframes}
              trimRange={s.trimRange}
              cuts={s.cuts}
              canUndo={s.undoStack.length > 0}
              previewSplitRatio={s.previewSplitRatio}
              onPlayPauseToggle={a.togglePlay}
              onSeek={a.seek}
              onKeyframesChange={a.setKeyframes}
              onTrimChange={a.setTrimRange}
              onCutsChange={a.setCuts}
              onAspectRatioChange={a.setAspectRatio}
              onPreviewCut={previewCut}
              onClearPreview={a.clearPreview}
              onUndo={a.undo}
              onRedo={a.redo}
              canRedo={s.redoStack.length > 0}
              onPreviewSplitRatioChange={a.setSplitRatio}
              onGestureStart={a.beginGesture}
              onGestureEnd={a.commitGesture}
            />
          ) : null
        }
      />
    );

  const libraryAndExport = useMemo(
    () => (
      <>
        <ExportDialog
          isOpen={s.dialogs.export}
          onClose={() => a.closeDialog('export')}
          aspectRatio={canvas.aspectRatio}
          inTimeMs={s.trimRange.inTimeMs}
          outTimeMs={s.trimRange.outTimeMs}
          resolution={s.resolution}
          fps={s.fps}
          sessionDir={sessionDir}
          enhanceAudio={s.audioConfig.enhanceAudio}
          noiseReduction={s.audioConfig.noiseReduction}
          volumeBoost={s.audioConfig.volumeBoost}
          webcamShape={canvas.webcamShape}
          webcamBorderEnabled={canvas.webcamBorderEnabled}
          webcamBorderColor={canvas.webcamBorderColor}
          webcamBorderWidth={canvas.webcamBorderWidth}
        />
        <ProjectsLibrary
          isOpen={s.dialogs.projectsLibrary}
          onClose={() => a.closeDialog('projectsLibrary')}
          onSelectProject={a.requestOpenLibraryEntry}
          onNewProject={a.requestNewProject}
          onOpenProjectFile={a.requestOpenFile}
          currentProjectSessionDir={sessionDir || null}
        />
      </>
    ),
    [a, s.dialogs.export, s.dialogs.projectsLibrary, s.trimRange, s.resolution, s.fps, sessionDir, s.audioConfig, canvas],
  );
  const projectDialogs = useMemo(
    () => (
      <>
        <NewProjectDialog
          isOpen={s.dialogs.newProject}
          onClose={() => a.closeDialog('newProject')}
          defaultLocation={s.customOutputDir}
          onConfirm={a.createNewProject}
        />
        <SupportForm isOpen={s.dialogs.support} onClose={() => a.closeDialog('support')} version={status.version} />
        <SaveChangesDialog
          isOpen={s.dialogs.saveChanges}
          projectName={s.projectName}
          onSave={a.saveChangesSave}
          onDontSave={a.saveChangesDontSave}
          onCancel={a.saveChangesCancel}
        />
        <DamagedDocumentDialog damaged={s.damagedDocument} onOpenRecording={a.openDamagedRecording} onClose={a.dismissDamagedDocument} />
      </>
    ),
    [a, s.dialogs.newProject, s.dialogs.support, s.dialogs.saveChanges, s.customOutputDir, s.projectName, status.version, s.damagedDocument],
  );
  const statusBar = useMemo(
    () => <StatusBar version={status.version} isRecording={isRecording && !preparing} duration={status.duration_secs} />,
    [status.version, isRecording, preparing, status.duration_secs],
  );

  return (
    <EditorLayout
      titleBar={titleBar}
      toolbar={toolbar}
      inspector={
        // Fails on its own; opening another project draws it afresh.
        <ErrorBoundary area="The inspector" resetKey={s.projectEpoch}>
          {inspector}
        </ErrorBoundary>
      }
      workspace={workspace}
      statusBar={statusBar}
    >
      {libraryAndExport}
      <PreFlight
        isOpen={s.dialogs.recordingSetup}
        onClose={() => a.closeDialog('recordingSetup')}
        onConfirmStart={() => {
          a.closeDialog('recordingSetup');
          void flow.startRecordingFlow();
        }}
        webcamEnabled={s.webcamEnabled}
        onToggleWebcam={(webcamEnabled) => a.setRecordingChoices({ webcamEnabled })}
        webcamDevices={s.webcamDevices}
        selectedWebcam={s.selectedWebcam}
        micEnabled={s.micEnabled}
        onToggleMic={(micEnabled) => a.setRecordingChoices({ micEnabled })}
        audioDevices={s.audioDevices}
        selectedMic={s.selectedMic}
        systemAudioEnabled={s.systemAudioEnabled}
        onToggleSystemAudio={(systemAudioEnabled) => a.setRecordingChoices({ systemAudioEnabled })}
        // The name belongs to the next recording only: the open project keeps its own.
        projectName={s.projectNameField}
        onProjectNameChange={a.setProjectNameField}
        saveLocation={s.customOutputDir || DEFAULT_SAVE_LOCATION_TEXT}
        onChooseSaveLocation={() => void a.chooseStorageFolder()}
      />
      {projectDialogs}
      <ProcessingOverlay isProcessing={flow.isProcessing} finishing={flow.finishing} quitWhenFinished={flow.quitWhenFinished} />
      <CountdownOverlay countdown={flow.countdown} />
      <MissingMicrophoneDialog missing={flow.missingMic} onAnswer={flow.answerMissingMicrophone} />
      <QuitNowDialog open={flow.confirmQuit} onAnswer={flow.answerQuitNow} />
    </EditorLayout>
  );
}

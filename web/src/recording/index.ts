// What the editor uses of the recording area.
export { allowCameraFromUserAction, useCameraAllowed } from './camera/cameraConsent';
export { openWebcamStream, resolveWebcamDeviceId, stopAllWebcamStreams } from './camera/webcamStreams';
export * from '../project/choices/recordingChoices';
export { playCountdownChime, type ChimeKind } from './flow/chime';
export { CountdownOverlay } from './flow/CountdownOverlay';
export { ProcessingOverlay } from './flow/ProcessingOverlay';
export type { EditorMode, FlowPhase, RecordedProjectIdentity, RecordingFlowView } from './flow/recordingFlow';
export { useRecordingFlow, type RecordingFlowApi, type RecordingFlowInputs } from './flow/useRecordingFlow';
export { NewProjectDialog, type NewProjectDialogProps } from './newProject/NewProjectDialog';
export { PreFlight, type PreFlightProps } from './setup/PreFlight';
export { CanvasPreview, type CanvasPreviewProps } from './stage/CanvasPreview';
export { AudioSourcePicker, type AudioSourcePickerProps } from './toolbar/AudioSourcePicker';
export { FpsSegment, type FpsSegmentProps } from './toolbar/FpsSegment';
export { LevelMeter, type LevelMeterProps } from './toolbar/LevelMeter';
export { WebcamControls, type WebcamControlsProps } from './toolbar/WebcamControls';

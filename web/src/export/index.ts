export { ExportDialog } from './ExportDialog';
export type { ExportDialogProps } from './useExportDialog';
export { buildOfflineExportConfig, OFFLINE_EXPORT_CONFIG_KEYS, NO_SESSION_MESSAGE, type OfflineExportConfig, type ExportProject } from './exportConfig';
export { exportButtonState, NO_VIDEO_NOTICE, type ExportButtonState } from './exportDialogModel';
export { useOfflineExportHandler, type ExportHandlerInputs } from './useOfflineExportHandler';
export { useNativeExportActive } from './exportActivity';
export { webcamPositionForExport } from './webcamPosition';

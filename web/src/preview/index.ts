// What the rest of the editor uses of the live preview.
export { StudioCanvas, type StudioCanvasProps } from './StudioCanvas';
export { previewClock, setExportClockMode, isExportClockMode } from './previewClock';
export { backgroundLayers, PRESET_BACKGROUND_IDS, type BackgroundLayer } from './backgrounds';
export { wallpaperImages } from './wallpapers';
export { sceneAt, totalDurationMs } from './sceneAxis';

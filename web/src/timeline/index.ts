export { Timeline } from './Timeline';
export type { ChangeOptions, TimelineProps } from './types';
export { mergeCuts } from './cuts';
export { createTimeMap, editedToSourceTime, sourceToEditedTime } from './timeMapping';
export type { TimeMap } from './timeMapping';
export { formatTimecode } from './ruler';

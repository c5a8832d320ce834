// The frame-rate choice of the toolbar, shown only while nothing records.
import { Segmented } from '../../ui';

export interface FpsSegmentProps {
  fps: number;
  onChange: (fps: number) => void;
  isRecording?: boolean;
}

const OPTIONS = [
  { value: 30, label: '30 FPS' },
  { value: 60, label: '60 FPS' },
];

export function FpsSegment({ fps, onChange, isRecording }: FpsSegmentProps) {
  if (isRecording) return null;
  return <Segmented label="Frame rate" size="sm" options={OPTIONS} value={fps} onChange={onChange} />;
}

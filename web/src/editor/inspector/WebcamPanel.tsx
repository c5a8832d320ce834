import { User } from 'lucide-react';

import { Slider } from '../../ui/Slider';
import type { LookPanelProps } from './BackgroundPanel';
import { CheckRow, RowLabel, SwatchRow } from './InspectorPanel';

const SHAPES = [
  { id: 'circle', title: 'Circle Webcam', frame: 'rounded-full' },
  { id: 'squircle', title: 'Squircle Webcam', frame: 'rounded-[35%]' },
  { id: 'rounded', title: 'Square Webcam', frame: 'rounded-md' },
] as const;

const BORDER_COLORS = [
  { color: '#ffffff', name: 'White' },
  { color: '#06b6d4', name: 'Cyan' },
  { color: '#8b5cf6', name: 'Violet' },
  { color: '#f43f5e', name: 'Coral' },
  { color: '#10b981', name: 'Emerald' },
  { color: '#f59e0b', name: 'Amber' },
];

const px = (v: number) => `${v}px`;

export function WebcamPanel({ canvas, onCanvasChange }: LookPanelProps) {
  return (
    <>
      <CheckRow
        label="Show Webcam Overlay"
        checked={canvas.showWebcamOverlay}
        onChange={(showWebcamOverlay) => onCanvasChange({ showWebcamOverlay })}
      />
      {canvas.showWebcamOverlay && (
        <>
          <RowLabel>Webcam Shape</RowLabel>
          <div className="grid grid-cols-3 gap-1.5">
            {SHAPES.map((shape) => (
              <button
                key={shape.id}
                type="button"
                title={shape.title}
                aria-label={shape.title}
                aria-pressed={canvas.webcamShape === shape.id}
                onClick={() => onCanvasChange({ webcamShape: shape.id })}
                className={`flex h-10 items-center justify-center rounded-md border transition-colors ${
                  canvas.webcamShape === shape.id ? 'border-violet-500/70 bg-violet-500/15' : 'border-hairline bg-surface-100 hover:border-hairline-hover'
                }`}
              >
                <span className={`flex h-6 w-6 items-center justify-center bg-surface-300 ${shape.frame}`}>
                  <User className="h-3.5 w-3.5 text-text-secondary" />
                </span>
              </button>
            ))}
          </div>
          <Slider
            label="Webcam Size"
            min={60}
            max={220}
            value={canvas.webcamSize}
            format={px}
            onChange={(webcamSize) => onCanvasChange({ webcamSize })}
          />
          <CheckRow
            label="3D Floating Camera"
            title="Soft depth shadow, top light reflection and a gentle floating motion"
            checked={canvas.webcamFloat3d}
            onChange={(webcamFloat3d) => onCanvasChange({ webcamFloat3d })}
          />
          <CheckRow
            label="Camera Border"
            checked={canvas.webcamBorderEnabled}
            onChange={(webcamBorderEnabled) => onCanvasChange({ webcamBorderEnabled })}
          />
          {canvas.webcamBorderEnabled && (
            <>
              <RowLabel aside={canvas.webcamBorderColor}>Border Color</RowLabel>
              <SwatchRow
                rainbow
                swatches={BORDER_COLORS}
                value={canvas.webcamBorderColor}
                onChange={(webcamBorderColor) => onCanvasChange({ webcamBorderColor })}
              />
              <Slider
                label="Border Thickness"
                min={1}
                max={12}
                value={canvas.webcamBorderWidth}
                format={px}
                onChange={(webcamBorderWidth) => onCanvasChange({ webcamBorderWidth })}
              />
            </>
          )}
        </>
      )}
    </>
  );
}

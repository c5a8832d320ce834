import { Slider } from '../../ui/Slider';
import { Toggle } from '../../ui/Toggle';
import type { LookPanelProps } from './BackgroundPanel';
import { CURSOR_STYLES } from './cursorGlyphs';
import { RowLabel, SwatchRow } from './InspectorPanel';
import { cursorReadout } from './inspectorModel';

const RIPPLE_STYLES = [
  { id: 'ring', name: 'Expanding Ring' },
  { id: 'ripple', name: 'Soft Ripple' },
  { id: 'soft_circle', name: 'Glow Circle' },
  { id: 'neon', name: 'Neon Wave' },
] as const;

const CLICK_COLORS = [
  { color: '#f59e0b', name: 'Amber' },
  { color: '#38bdf8', name: 'Sky Blue' },
  { color: '#10b981', name: 'Emerald' },
  { color: '#a855f7', name: 'Purple' },
  { color: '#f43f5e', name: 'Rose' },
  { color: '#ffffff', name: 'White Glass' },
];

function RipplePreview({ style, color }: { style: string; color: string }) {
  const common = 'absolute rounded-full';
  switch (style) {
    case 'ring':
      return <span className={`${common} h-4 w-4 border-2`} style={{ borderColor: color }} />;
    case 'soft_circle':
      return <span className={`${common} h-4 w-4 blur-[2px]`} style={{ background: color, opacity: 0.7 }} />;
    case 'neon':
      return <span className={`${common} h-4 w-4 border`} style={{ borderColor: color, boxShadow: `0 0 6px ${color}` }} />;
    default:
      return (
        <>
          <span className={`${common} h-4 w-4 border`} style={{ borderColor: color, opacity: 0.5 }} />
          <span className={`${common} h-2 w-2`} style={{ background: color, opacity: 0.6 }} />
        </>
      );
  }
}

export function CursorPanel({ canvas, onCanvasChange }: LookPanelProps) {
  return (
    <>
      <RowLabel aside={cursorReadout(canvas.cursorStyle)}>Design & Style</RowLabel>
      <div className="grid grid-cols-4 gap-1.5">
        {CURSOR_STYLES.map((style) => (
          <button
            key={style.id}
            type="button"
            title={style.name}
            aria-label={style.name}
            aria-pressed={canvas.cursorStyle === style.id}
            onClick={() => onCanvasChange({ cursorStyle: style.id })}
            className={`flex h-9 items-center justify-center rounded-md border bg-surface-100 transition-colors ${
              canvas.cursorStyle === style.id ? 'border-violet-500/70 bg-violet-500/15' : 'border-hairline hover:border-hairline-hover'
            }`}
          >
            {style.glyph}
          </button>
        ))}
      </div>
      {canvas.cursorStyle !== 'none' && (
        <Slider
          label="Cursor Scale"
          min={50}
          max={300}
          value={canvas.cursorSize}
          format={(v) => `${v}%`}
          onChange={(cursorSize) => onCanvasChange({ cursorSize })}
        />
      )}

      <div className="flex items-center justify-between">
        <span className="text-xs font-medium text-text-primary">Click Ripples</span>
        <Toggle
          label="Click Ripples"
          hideLabel
          size="sm"
          checked={canvas.clickEffectEnabled}
          onChange={(clickEffectEnabled) => onCanvasChange({ clickEffectEnabled })}
        />
      </div>
      {canvas.clickEffectEnabled && (
        <>
          <RowLabel>Ripple Style</RowLabel>
          <div className="grid grid-cols-2 gap-1">
            {RIPPLE_STYLES.map((style) => (
              <button
                key={style.id}
                type="button"
                aria-pressed={canvas.clickEffectStyle === style.id}
                onClick={() => onCanvasChange({ clickEffectStyle: style.id })}
                className={`flex h-8 items-center gap-1.5 rounded-md border px-1.5 text-[10px] font-medium transition-colors ${
                  canvas.clickEffectStyle === style.id
                    ? 'border-violet-500/70 bg-violet-500/15 text-violet-100'
                    : 'border-hairline bg-surface-100 text-text-secondary hover:text-text-primary'
                }`}
              >
                <span className="relative flex h-4 w-4 shrink-0 items-center justify-center">
                  <RipplePreview style={style.id} color={canvas.clickEffectColor} />
                </span>
                {style.name}
              </button>
            ))}
          </div>
          <RowLabel aside={canvas.clickEffectColor}>Color</RowLabel>
          <SwatchRow
            swatches={CLICK_COLORS}
            value={canvas.clickEffectColor}
            onChange={(clickEffectColor) => onCanvasChange({ clickEffectColor })}
          />
          <Slider
            label="Radius"
            min={20}
            max={140}
            step={2}
            value={canvas.clickEffectSize}
            format={(v) => `${v}px`}
            onChange={(clickEffectSize) => onCanvasChange({ clickEffectSize })}
          />
          <Slider
            label="Duration"
            min={200}
            max={1200}
            step={25}
            value={canvas.clickEffectDurationMs}
            format={(v) => `${v}ms`}
            onChange={(clickEffectDurationMs) => onCanvasChange({ clickEffectDurationMs })}
          />
        </>
      )}
    </>
  );
}

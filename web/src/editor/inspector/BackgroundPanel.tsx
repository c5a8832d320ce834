import { Check, Palette, SlidersHorizontal } from 'lucide-react';

import { Slider } from '../../ui/Slider';
import type { CanvasConfig } from '../../project/model/types';
import { BACKGROUND_CATEGORIES, presetsForCategory, swatchBackground } from './backgroundPresets';
import { CheckRow, ColorRow } from './InspectorPanel';

export interface LookPanelProps {
  canvas: CanvasConfig;
  onCanvasChange(partial: Partial<CanvasConfig>): void;
}

export interface BackgroundPanelProps extends LookPanelProps {
  bgCategory: string;
  onBgCategoryChange(category: string): void;
}

const px = (value: number) => `${value}px`;

export function BackgroundPanel({ canvas, onCanvasChange, bgCategory, onBgCategoryChange }: BackgroundPanelProps) {
  const presets = presetsForCategory(bgCategory);
  const shownCategory = BACKGROUND_CATEGORIES.some((c) => c.id === bgCategory) ? bgCategory : 'apple';
  return (
    <>
      <div className="flex flex-wrap gap-1" role="tablist" aria-label="Background category">
        {BACKGROUND_CATEGORIES.map((category) => (
          <button
            key={category.id}
            type="button"
            role="tab"
            aria-selected={category.id === shownCategory}
            onClick={() => onBgCategoryChange(category.id)}
            className={`h-6 rounded-md px-2 text-[10px] font-semibold transition-colors ${
              category.id === shownCategory
                ? 'bg-violet-500/20 text-violet-200'
                : 'bg-surface-100 text-text-secondary hover:text-text-primary'
            }`}
          >
            {category.label}
          </button>
        ))}
      </div>

      <div className="grid grid-cols-3 gap-1.5">
        {presets.map((preset) => {
          const selected = canvas.bgType === preset.id;
          return (
            <button
              key={`${shownCategory}-${preset.id}`}
              type="button"
              title={preset.name}
              aria-label={preset.name}
              aria-pressed={selected}
              onClick={() => onCanvasChange({ bgType: preset.id })}
              className={`relative flex aspect-video items-center justify-center rounded-md transition-all ${
                selected ? 'ring-2 ring-violet-400 ring-offset-1 ring-offset-surface' : 'ring-1 ring-hairline hover:ring-hairline-hover'
              }`}
              style={{ background: swatchBackground(preset, canvas) }}
            >
              {selected ? (
                <Check className="h-3.5 w-3.5 text-white drop-shadow" />
              ) : preset.look.kind === 'solid' ? (
                <Palette className="h-3.5 w-3.5 text-white/80" />
              ) : preset.look.kind === 'custom' ? (
                <SlidersHorizontal className="h-3.5 w-3.5 text-white/80" />
              ) : null}
            </button>
          );
        })}
      </div>

      {canvas.bgType === 'solid' && (
        <ColorRow label="Background Color" value={canvas.solidColor} onChange={(solidColor) => onCanvasChange({ solidColor })} />
      )}
      {canvas.bgType === 'custom' && (
        <>
          <ColorRow
            label="Start Color"
            value={canvas.customGradStart}
            onChange={(customGradStart) => onCanvasChange({ customGradStart })}
          />
          <ColorRow label="End Color" value={canvas.customGradEnd} onChange={(customGradEnd) => onCanvasChange({ customGradEnd })} />
        </>
      )}

      <Slider label="Corner Radius" min={0} max={60} value={canvas.borderRadius} format={px} onChange={(borderRadius) => onCanvasChange({ borderRadius })} />
      <Slider label="Padding" min={0} max={100} value={canvas.padding} format={px} onChange={(padding) => onCanvasChange({ padding })} />
      <Slider label="Shadow Blur" min={0} max={80} value={canvas.shadowBlur} format={px} onChange={(shadowBlur) => onCanvasChange({ shadowBlur })} />

      <CheckRow
        id="hide-taskbar-toggle"
        label="Hide Desktop Panel"
        subLine="Crops the panel strip off the bottom of the recording"
        checked={canvas.hideTaskbar}
        onChange={(hideTaskbar) => onCanvasChange({ hideTaskbar })}
      />
      {canvas.hideTaskbar && (
        <Slider
          label="Panel Height"
          min={20}
          max={120}
          value={canvas.taskbarHeight}
          format={px}
          onChange={(taskbarHeight) => onCanvasChange({ taskbarHeight })}
        />
      )}
    </>
  );
}

import { Slider } from '../../ui/Slider';
import type { AudioConfig } from '../../project/model/types';
import { CheckRow } from './InspectorPanel';

export interface AudioPanelProps {
  audio: AudioConfig;
  onAudioChange(partial: Partial<AudioConfig>): void;
}

const percent = (v: number) => `${v}%`;

export function AudioPanel({ audio, onAudioChange }: AudioPanelProps) {
  return (
    <>
      <CheckRow
        label="Studio Voice Enhancement"
        subLine="Noise isolation & broadcast vocal EQ"
        checked={audio.enhanceAudio}
        onChange={(enhanceAudio) => onAudioChange({ enhanceAudio })}
      />
      {audio.enhanceAudio && (
        <>
          <Slider
            label="Noise Reduction"
            min={0}
            max={100}
            value={audio.noiseReduction}
            format={percent}
            onChange={(noiseReduction) => onAudioChange({ noiseReduction })}
          />
          <Slider
            label="Volume Boost"
            min={0}
            max={100}
            value={audio.volumeBoost}
            format={percent}
            onChange={(volumeBoost) => onAudioChange({ volumeBoost })}
          />
        </>
      )}
    </>
  );
}

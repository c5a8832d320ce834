import { Keyboard, Layers, MousePointer2, Settings2, Video, Volume2 } from 'lucide-react';
import type { ReactNode } from 'react';

import type { AudioConfig, CanvasConfig } from '../../project/model/types';
import type { EditorMode, PanelName, PanelsOpen } from '../../project/state/types';
import { AudioPanel } from './AudioPanel';
import { BackgroundPanel } from './BackgroundPanel';
import { CursorPanel } from './CursorPanel';
import { InspectorPanel } from './InspectorPanel';
import { visiblePanels } from './inspectorModel';
import { LivePanel, ShortcutsList } from './RecordingPanels';
import { SettingsPanel, type SettingsPanelProps } from './SettingsPanel';
import { WebcamPanel } from './WebcamPanel';

export interface InspectorProps extends Omit<SettingsPanelProps, 'isRecording'> {
  mode: EditorMode;
  isRecording: boolean;
  /** The status says paused. */
  isPaused: boolean;
  /** A recording is being prepared or counted down: the Live panel says so. */
  isPreparing?: boolean;
  /** Whole seconds recorded so far (the Live panel). */
  durationSecs: number;
  /** The webcam recording choice: shows the Webcam panel in record mode too. */
  webcamEnabled: boolean;
  panelsOpen: PanelsOpen;
  onTogglePanel(panel: PanelName): void;
  canvasConfig: CanvasConfig;
  onCanvasChange(partial: Partial<CanvasConfig>): void;
  audioConfig: AudioConfig;
  onAudioChange(partial: Partial<AudioConfig>): void;
  bgCategory: string;
  onBgCategoryChange(category: string): void;
}

const PANELS: Record<PanelName, { title: string; tag: string; icon: ReactNode }> = {
  settings: { title: 'Settings', tag: 'CONFIG', icon: <Settings2 className="h-3.5 w-3.5" /> },
  shortcuts: { title: 'Shortcuts', tag: 'GLOBAL', icon: <Keyboard className="h-3.5 w-3.5" /> },
  canvas: { title: 'Background', tag: 'CANVAS', icon: <Layers className="h-3.5 w-3.5" /> },
  cursor: { title: 'Cursor', tag: 'SMOOTH', icon: <MousePointer2 className="h-3.5 w-3.5" /> },
  webcam: { title: 'Webcam', tag: 'OVERLAY', icon: <Video className="h-3.5 w-3.5" /> },
  audio: { title: 'Audio', tag: 'VOICE EQ', icon: <Volume2 className="h-3.5 w-3.5" /> },
};

/** The inspector column: each control writes one editor value through its callback. */
export function Inspector(props: InspectorProps) {
  const look = { canvas: props.canvasConfig, onCanvasChange: props.onCanvasChange };
  const body = (panel: PanelName): ReactNode => {
    switch (panel) {
      case 'settings':
        return <SettingsPanel {...props} />;
      case 'shortcuts':
        return <ShortcutsList />;
      case 'canvas':
        return <BackgroundPanel {...look} bgCategory={props.bgCategory} onBgCategoryChange={props.onBgCategoryChange} />;
      case 'cursor':
        return <CursorPanel {...look} />;
      case 'webcam':
        return <WebcamPanel {...look} />;
      case 'audio':
        return <AudioPanel audio={props.audioConfig} onAudioChange={props.onAudioChange} />;
    }
  };

  return (
    <div className="flex flex-col" data-testid="inspector">
      {visiblePanels(props.mode, props.isRecording, props.webcamEnabled).map((panel) =>
        panel === 'live' ? (
          <LivePanel key="live" durationSecs={props.durationSecs} isPaused={props.isPaused} isPreparing={props.isPreparing} />
        ) : (
          <InspectorPanel
            key={panel}
            id={panel}
            {...PANELS[panel]}
            open={props.panelsOpen[panel]}
            onToggle={() => props.onTogglePanel(panel)}
          >
            {body(panel)}
          </InspectorPanel>
        ),
      )}
    </div>
  );
}

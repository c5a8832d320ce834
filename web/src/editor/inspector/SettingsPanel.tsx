import { FolderOpen, RotateCcw } from 'lucide-react';
import { toast } from 'sonner';

import { openDialog } from '../../api/dialogs';
import { ChoiceButtons, RowLabel } from './InspectorPanel';
import { lastPathPart } from './inspectorModel';

export interface SettingsPanelProps {
  isRecording: boolean;
  fps: number;
  onFpsChange(fps: number): void;
  resolution: string;
  onResolutionChange(resolution: string): void;
  projectNameField: string;
  onProjectNameFieldChange(name: string): void;
  /** Empty for the default projects folder. */
  customOutputDir: string;
  /** Sets the storage folder (and its stored preference); empty resets to the default. */
  onCustomOutputDirChange(dir: string): void;
  /** Asks for one folder starting at `startDir`; null when cancelled. */
  pickFolder?: (startDir: string) => Promise<string | null>;
}

const defaultPickFolder = (startDir: string) =>
  openDialog({
    title: 'Select Tavlet Project Storage Folder',
    directory: true,
    multiple: false,
    defaultPath: startDir || undefined,
  });

/** The rows of the Settings panel: frame rate, quality, project name, storage folder. */
export function SettingsPanel(props: SettingsPanelProps) {
  const { isRecording, customOutputDir } = props;
  const pickFolder = props.pickFolder ?? defaultPickFolder;

  const browse = async () => {
    try {
      const chosen = await pickFolder(customOutputDir);
      if (typeof chosen !== 'string' || chosen === '') return;
      props.onCustomOutputDirChange(chosen);
      toast.success('Storage location updated!');
    } catch (error) {
      console.error('Select directory error:', error);
    }
  };

  const reset = () => {
    props.onCustomOutputDirChange('');
    toast.info('Reset to default Videos folder');
  };

  return (
    <>
      <div className="flex flex-col gap-1.5">
        <RowLabel>Frame Rate</RowLabel>
        <ChoiceButtons
          disabled={isRecording}
          value={props.fps}
          onChange={props.onFpsChange}
          options={[
            { value: 30, label: '30 FPS', id: 'fps-30-btn' },
            { value: 60, label: '60 FPS', id: 'fps-60-btn' },
          ]}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <RowLabel>Quality</RowLabel>
        <ChoiceButtons
          disabled={isRecording}
          value={props.resolution}
          onChange={props.onResolutionChange}
          options={[
            { value: '1080p', label: '1080p', id: 'quality-1080p-btn' },
            { value: '4K', label: '4K', id: 'quality-4K-btn' },
          ]}
        />
      </div>
      <label className="flex flex-col gap-1.5">
        <RowLabel>Project Name (Optional)</RowLabel>
        <input
          type="text"
          value={props.projectNameField}
          disabled={isRecording}
          placeholder="e.g. Tutorial_Ep1"
          onChange={(event) => props.onProjectNameFieldChange(event.target.value)}
          className="h-7 rounded-md border border-hairline bg-surface-100 px-2 text-xs text-text-primary outline-none focus:border-violet-500/60 disabled:opacity-40"
        />
      </label>
      <div className="flex flex-col gap-1.5">
        <RowLabel>Save Location</RowLabel>
        <div
          title={customOutputDir || 'Default: Videos/Tavlet'}
          data-testid="save-location"
          className="truncate rounded-md border border-hairline bg-surface-100 px-2 py-1.5 font-mono text-[11px] text-text-secondary"
        >
          {customOutputDir ? lastPathPart(customOutputDir) : 'Default (Videos/Tavlet)'}
        </div>
        <div className="flex gap-1">
          {customOutputDir && (
            <button
              type="button"
              title="Reset to default Videos/Tavlet"
              onClick={reset}
              className="flex h-7 items-center gap-1 rounded-md border border-hairline bg-surface-100 px-2 text-[11px] text-text-secondary hover:text-text-primary"
            >
              <RotateCcw className="h-3 w-3" /> Reset
            </button>
          )}
          <button
            type="button"
            title="Choose custom storage folder"
            disabled={isRecording}
            onClick={() => void browse()}
            className="flex h-7 flex-1 items-center justify-center gap-1 rounded-md border border-hairline bg-surface-200 px-2 text-[11px] font-semibold text-text-primary hover:bg-surface-300 disabled:cursor-not-allowed disabled:opacity-40"
          >
            <FolderOpen className="h-3 w-3" /> Browse...
          </button>
        </div>
      </div>
    </>
  );
}

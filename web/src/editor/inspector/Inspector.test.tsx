// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeIpc } from '../../api/fakeIpc.test-support';
import { DEFAULT_AUDIO_CONFIG, DEFAULT_CANVAS_CONFIG, type AudioConfig, type CanvasConfig } from '../../project/model/types';
import type { EditorMode, PanelsOpen } from '../../project/state/types';
import { Inspector, type InspectorProps } from './Inspector';
import { LivePanel } from './RecordingPanels';

const toasts = vi.hoisted(() => ({ info: vi.fn(), error: vi.fn(), success: vi.fn() }));
vi.mock('sonner', () => ({ toast: toasts }));

const ALL_OPEN: PanelsOpen = { settings: true, shortcuts: true, canvas: true, cursor: true, webcam: true, audio: true };

interface Setup {
  mode?: EditorMode;
  isRecording?: boolean;
  webcamEnabled?: boolean;
  canvas?: Partial<CanvasConfig>;
  audio?: Partial<AudioConfig>;
  customOutputDir?: string;
  pickFolder?: InspectorProps['pickFolder'];
}

const spies = {
  canvas: vi.fn(),
  audio: vi.fn(),
  category: vi.fn(),
  fps: vi.fn(),
  resolution: vi.fn(),
  projectName: vi.fn(),
  outputDir: vi.fn(),
  togglePanel: vi.fn(),
};

/** Holds the values the way the editor root does, so dependent rows appear. */
function Harness(props: Setup) {
  const [canvas, setCanvas] = useState<CanvasConfig>({ ...DEFAULT_CANVAS_CONFIG, ...props.canvas });
  const [audio, setAudio] = useState<AudioConfig>({ ...DEFAULT_AUDIO_CONFIG, ...props.audio });
  const [bgCategory, setBgCategory] = useState('apple');
  const [outputDir, setOutputDir] = useState(props.customOutputDir ?? '');
  return (
    <Inspector
      mode={props.mode ?? 'edit'}
      isRecording={props.isRecording ?? false}
      isPaused={false}
      durationSecs={59}
      webcamEnabled={props.webcamEnabled ?? false}
      panelsOpen={ALL_OPEN}
      onTogglePanel={spies.togglePanel}
      fps={60}
      onFpsChange={spies.fps}
      resolution="1080p"
      onResolutionChange={spies.resolution}
      projectNameField=""
      onProjectNameFieldChange={spies.projectName}
      customOutputDir={outputDir}
      onCustomOutputDirChange={(dir) => {
        spies.outputDir(dir);
        setOutputDir(dir);
      }}
      pickFolder={props.pickFolder}
      canvasConfig={canvas}
      onCanvasChange={(partial) => {
        spies.canvas(partial);
        setCanvas((c) => ({ ...c, ...partial }));
      }}
      audioConfig={audio}
      onAudioChange={(partial) => {
        spies.audio(partial);
        setAudio((a) => ({ ...a, ...partial }));
      }}
      bgCategory={bgCategory}
      onBgCategoryChange={(category) => {
        spies.category(category);
        setBgCategory(category);
      }}
    />
  );
}

/** The body of the panel whose header reads `title`. */
function panel(title: string) {
  return within(screen.getByRole('button', { name: new RegExp(`^${title}`) }).closest('section')!);
}

const slide = (title: string, label: string, value: number) => () =>
  fireEvent.change(panel(title).getByLabelText(label), { target: { value: String(value) } });
const click = (title: string, name: string) => () => fireEvent.click(panel(title).getByTitle(name));
const check = (title: string, label: string) => () => fireEvent.click(panel(title).getByLabelText(label));
const color = (title: string, label: string, value: string) => () =>
  fireEvent.input(panel(title).getByLabelText(label), { target: { value } });

beforeEach(() => {
  installFakeIpc();
  Object.values(spies).forEach((spy) => spy.mockClear());
  Object.values(toasts).forEach((spy) => spy.mockClear());
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('inspector look controls', () => {
  it.each<[string, Setup, () => void, Partial<CanvasConfig>]>([
    ['Modern swatch', {}, click('Background', 'Ventura Flow'), { bgType: 'ventura' }],
    ['background colour', { canvas: { bgType: 'solid' } }, color('Background', 'Background Color', '#224466'), { solidColor: '#224466' }],
    ['gradient start', { canvas: { bgType: 'custom' } }, color('Background', 'Start Color', '#111111'), { customGradStart: '#111111' }],
    ['gradient end', { canvas: { bgType: 'custom' } }, color('Background', 'End Color', '#222222'), { customGradEnd: '#222222' }],
    ['corner radius', {}, slide('Background', 'Corner Radius', 12), { borderRadius: 12 }],
    ['padding', {}, slide('Background', 'Padding', 70), { padding: 70 }],
    ['shadow blur', {}, slide('Background', 'Shadow Blur', 5), { shadowBlur: 5 }],
    ['hide taskbar', {}, check('Background', 'Hide Desktop Panel'), { hideTaskbar: true }],
    ['taskbar height', { canvas: { hideTaskbar: true } }, slide('Background', 'Panel Height', 64), { taskbarHeight: 64 }],
    ['cursor style', {}, click('Cursor', 'Laser Red'), { cursorStyle: 'laser' }],
    ['cursor scale', {}, slide('Cursor', 'Cursor Scale', 180), { cursorSize: 180 }],
    ['click ripples', {}, () => fireEvent.click(panel('Cursor').getByRole('switch')), { clickEffectEnabled: false }],
    ['ripple style', {}, () => fireEvent.click(panel('Cursor').getByText('Neon Wave')), { clickEffectStyle: 'neon' }],
    ['ripple colour', {}, click('Cursor', 'Sky Blue'), { clickEffectColor: '#38bdf8' }],
    ['ripple custom colour', {}, color('Cursor', 'Custom Color', '#123456'), { clickEffectColor: '#123456' }],
    ['ripple radius', {}, slide('Cursor', 'Radius', 90), { clickEffectSize: 90 }],
    ['ripple duration', {}, slide('Cursor', 'Duration', 725), { clickEffectDurationMs: 725 }],
    ['webcam overlay', {}, check('Webcam', 'Show Webcam Overlay'), { showWebcamOverlay: false }],
    ['webcam shape', {}, click('Webcam', 'Circle Webcam'), { webcamShape: 'circle' }],
    ['webcam size', {}, slide('Webcam', 'Webcam Size', 150), { webcamSize: 150 }],
    ['3D camera', {}, check('Webcam', '3D Floating Camera'), { webcamFloat3d: true }],
    ['camera border', {}, check('Webcam', 'Camera Border'), { webcamBorderEnabled: false }],
    ['border colour', {}, click('Webcam', 'Coral'), { webcamBorderColor: '#f43f5e' }],
    ['border custom colour', {}, color('Webcam', 'Custom Color', '#abcdef'), { webcamBorderColor: '#abcdef' }],
    ['border thickness', {}, slide('Webcam', 'Border Thickness', 9), { webcamBorderWidth: 9 }],
  ])('%s writes its key', (_name, setup, act, expected) => {
    render(<Harness {...setup} />);
    act();
    expect(spies.canvas).toHaveBeenCalledTimes(1);
    expect(spies.canvas).toHaveBeenCalledWith(expected);
  });

  it.each<[string, () => void, Partial<AudioConfig>]>([
    ['voice enhancement', check('Audio', 'Studio Voice Enhancement'), { enhanceAudio: false }],
    ['noise reduction', slide('Audio', 'Noise Reduction', 20), { noiseReduction: 20 }],
    ['volume boost', slide('Audio', 'Volume Boost', 85), { volumeBoost: 85 }],
  ])('audio: %s writes its key', (_name, act, expected) => {
    render(<Harness />);
    act();
    expect(spies.audio).toHaveBeenCalledWith(expected);
  });

  it('marks the solid swatch in both the Dark and the Vibrant tab and shows its colour row', () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('tab', { name: 'Dark' }));
    expect(spies.category).toHaveBeenCalledWith('dark');
    fireEvent.click(screen.getByTitle('Matte Solid'));
    expect(screen.getByTitle('Matte Solid').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByLabelText('Background Color')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Vibrant' }));
    expect(screen.getByTitle('Custom Solid').getAttribute('aria-pressed')).toBe('true');
  });

  it('hides the ripple rows when switched off and restores their values when on again', () => {
    render(<Harness canvas={{ clickEffectSize: 90 }} />);
    const ripples = () => panel('Cursor').getByRole('switch');
    fireEvent.click(ripples());
    expect(panel('Cursor').queryByLabelText('Radius')).toBeNull();
    fireEvent.click(ripples());
    expect((panel('Cursor').getByLabelText('Radius') as HTMLInputElement).value).toBe('90');
  });

  it('toggles a panel from its header', () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: /^Cursor/ }));
    expect(spies.togglePanel).toHaveBeenCalledWith('cursor');
  });
});

describe('inspector settings panel', () => {
  it('writes frame rate, quality and project name, and locks them while recording', () => {
    const { unmount } = render(<Harness mode="record" />);
    fireEvent.click(document.getElementById('fps-30-btn')!);
    fireEvent.click(document.getElementById('quality-4K-btn')!);
    fireEvent.change(screen.getByPlaceholderText('e.g. Tutorial_Ep1'), { target: { value: 'Ep2' } });
    expect(spies.fps).toHaveBeenCalledWith(30);
    expect(spies.resolution).toHaveBeenCalledWith('4K');
    expect(spies.projectName).toHaveBeenCalledWith('Ep2');
    unmount();

    render(<Harness mode="record" isRecording />);
    for (const id of ['fps-30-btn', 'fps-60-btn', 'quality-1080p-btn', 'quality-4K-btn']) {
      expect((document.getElementById(id) as HTMLButtonElement).disabled).toBe(true);
    }
    expect(screen.getByTestId('live-duration').textContent).toBe('00:59');
    expect(screen.getByText('Recording')).toBeTruthy();
  });

  it('chooses a storage folder starting at the current one, then resets it', async () => {
    const pickFolder = vi.fn().mockResolvedValue('/home/u/Clips');
    render(<Harness mode="record" pickFolder={pickFolder} />);
    expect(screen.getByTestId('save-location').textContent).toBe('Default (Videos/Tavlet)');
    expect(screen.queryByText('Reset')).toBeNull();

    await act(async () => {
      fireEvent.click(screen.getByTitle('Choose custom storage folder'));
    });
    expect(pickFolder).toHaveBeenCalledWith('');
    expect(spies.outputDir).toHaveBeenCalledWith('/home/u/Clips');
    expect(toasts.success).toHaveBeenCalledWith('Storage location updated!');
    const box = screen.getByTestId('save-location');
    expect(box.textContent).toBe('Clips');
    expect(box.getAttribute('title')).toBe('/home/u/Clips');

    fireEvent.click(screen.getByTitle('Reset to default Videos/Tavlet'));
    expect(spies.outputDir).toHaveBeenLastCalledWith('');
    expect(toasts.info).toHaveBeenCalledWith('Reset to default Videos folder');
  });

  it('keeps the folder when the dialog is cancelled or fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const pickFolder = vi.fn().mockResolvedValueOnce(null).mockRejectedValueOnce('dialog refused');
    render(<Harness mode="record" pickFolder={pickFolder} customOutputDir="/data/Rec" />);
    for (let i = 0; i < 2; i += 1) {
      await act(async () => {
        fireEvent.click(screen.getByTitle('Choose custom storage folder'));
      });
    }
    expect(pickFolder).toHaveBeenCalledWith('/data/Rec');
    expect(spies.outputDir).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith('Select directory error:', 'dialog refused');
  });

  it('uses the host folder dialog by default', async () => {
    const ipc = installFakeIpc();
    ipc.answers.set('plugin:dialog|open', () => Promise.resolve('/media/usb/Tavlet'));
    render(<Harness mode="record" />);
    await act(async () => {
      fireEvent.click(screen.getByTitle('Choose custom storage folder'));
    });
    expect(ipc.calls[0]).toEqual({
      cmd: 'plugin:dialog|open',
      args: { options: { title: 'Select Tavlet Project Storage Folder', directory: true, multiple: false } },
    });
    expect(spies.outputDir).toHaveBeenCalledWith('/media/usb/Tavlet');
  });

  it('shows the Webcam panel in record mode once the webcam is on', () => {
    render(<Harness mode="record" webcamEnabled />);
    expect(screen.getByRole('button', { name: /^Webcam/ })).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Background/ })).toBeNull();
  });
});

describe('inspector Live panel', () => {
  it.each([
    [{ isPreparing: true, isPaused: false }, 'Preparing'],
    [{ isPreparing: true, isPaused: true }, 'Preparing'],
    [{ isPreparing: false, isPaused: true }, 'Paused'],
    [{ isPreparing: false, isPaused: false }, 'Recording'],
  ])('while recording with %o it says %s', (state, status) => {
    render(<LivePanel durationSecs={61} {...state} />);
    const live = within(screen.getByRole('region', { name: 'Live' }));
    expect(live.getByText('Status').nextElementSibling?.textContent).toBe(status);
  });
});

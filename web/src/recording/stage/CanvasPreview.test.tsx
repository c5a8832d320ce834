// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { allowCameraFromUserAction, resetCameraConsentForTests } from '../camera/cameraConsent';
import { openWebcamStream } from '../camera/webcamStreams';
import { CanvasPreview, type CanvasPreviewProps } from './CanvasPreview';

vi.mock(import('../camera/webcamStreams'), async (original) => ({
  ...(await original()),
  openWebcamStream: vi.fn(),
}));

interface FakeStream {
  stream: MediaStream;
  stop: ReturnType<typeof vi.fn>;
}

function fakeStream(): FakeStream {
  const stop = vi.fn();
  const track = { stop, kind: 'video' };
  return { stop, stream: { getTracks: () => [track], getVideoTracks: () => [track] } as unknown as MediaStream };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const base: CanvasPreviewProps = {
  isRecording: false,
  isPaused: false,
  isCountingDown: false,
  source: { id: 'display_0', name: 'Display 1 (Primary)', source_type: 'display', width: 1920, height: 1080 },
  webcamEnabled: true,
  selectedWebcam: '/dev/video0',
  webcamDevices: [{ id: '/dev/video0', name: 'Integrated Camera' }],
  onStop: () => undefined,
};

const open = vi.mocked(openWebcamStream);

// happy-dom has no MediaStream: let the video element hold the fake one.
Object.defineProperty(HTMLMediaElement.prototype, 'srcObject', {
  configurable: true,
  get(this: { fakeSrcObject?: unknown }) {
    return this.fakeSrcObject ?? null;
  },
  set(this: { fakeSrcObject?: unknown }, value: unknown) {
    this.fakeSrcObject = value;
  },
});

beforeEach(() => {
  resetCameraConsentForTests();
  open.mockReset();
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

describe('CanvasPreview camera', () => {
  it('does not open the camera before the user asks for it in this run', async () => {
    const cam = fakeStream();
    open.mockResolvedValue(cam.stream);
    render(<CanvasPreview {...base} />);
    await flush();
    expect(open).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('Preview Camera'));
    await flush();
    expect(open).toHaveBeenCalledWith('Integrated Camera');
  });

  it('opens the chosen camera by its name and releases it when the countdown starts', async () => {
    allowCameraFromUserAction();
    const cam = fakeStream();
    open.mockResolvedValue(cam.stream);
    const view = render(<CanvasPreview {...base} />);
    await flush();
    expect(open).toHaveBeenCalledWith('Integrated Camera');
    expect(cam.stop).not.toHaveBeenCalled();
    view.rerender(<CanvasPreview {...base} isCountingDown />);
    expect(cam.stop).toHaveBeenCalled();
    expect(screen.getByTestId('webcam-bubble')).toBeTruthy();
    view.rerender(<CanvasPreview {...base} isRecording />);
    expect(screen.queryByTestId('webcam-bubble')).toBeNull();
    expect(screen.getByText('Recording in Progress...')).toBeTruthy();
    expect(open).toHaveBeenCalledTimes(1);
  });

  it('stops a stream that arrives after the webcam was switched off, and never shows it', async () => {
    allowCameraFromUserAction();
    const late = deferred<MediaStream>();
    const cam = fakeStream();
    open.mockReturnValue(late.promise);
    const view = render(<CanvasPreview {...base} />);
    view.rerender(<CanvasPreview {...base} webcamEnabled={false} />);
    await act(async () => {
      late.resolve(cam.stream);
      await late.promise;
    });
    expect(cam.stop).toHaveBeenCalled();
    expect(screen.queryByTestId('webcam-bubble')).toBeNull();
  });

  it('shows the error with Retry, which opens the camera again', async () => {
    allowCameraFromUserAction();
    open.mockRejectedValueOnce(new Error('Could not start video source'));
    render(<CanvasPreview {...base} />);
    await flush();
    expect(screen.getByText('Camera Unavailable')).toBeTruthy();
    expect(screen.getByText('Could not start video source')).toBeTruthy();
    const cam = fakeStream();
    open.mockResolvedValueOnce(cam.stream);
    fireEvent.click(screen.getByText('Retry'));
    await flush();
    expect(open).toHaveBeenCalledTimes(2);
    expect(screen.queryByText('Camera Unavailable')).toBeNull();
  });

  it('with the webcam off there is no bubble and no camera', async () => {
    allowCameraFromUserAction();
    render(<CanvasPreview {...base} webcamEnabled={false} />);
    await flush();
    expect(screen.queryByTestId('webcam-bubble')).toBeNull();
    expect(open).not.toHaveBeenCalled();
  });
});

it('Stop Recording calls onStop while recording', () => {
  const onStop = vi.fn();
  render(<CanvasPreview {...base} isRecording isPaused source={null} onStop={onStop} />);
  expect(screen.getByText('Recording Paused')).toBeTruthy();
  expect(screen.getByText('Screen Capture')).toBeTruthy();
  fireEvent.click(screen.getByText('Stop Recording'));
  expect(onStop).toHaveBeenCalledTimes(1);
});

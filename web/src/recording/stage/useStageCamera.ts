// The record stage's camera: held only while the webcam is on and neither a
// countdown nor a recording runs, so that the native recorder can take the
// device. A stream that arrives after its request was superseded is stopped.
import { useCallback, useEffect, useRef, useState } from 'react';

import { openWebcamStream, releaseStream } from '../camera/webcamStreams';

export interface StageCamera {
  stream: MediaStream | null;
  loading: boolean;
  error: string | null;
  retry: () => void;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === 'string' ? error : '';
}

export function useStageCamera(active: boolean, wantedLabel: string, inputsKey: string): StageCamera {
  const [state, setState] = useState<Omit<StageCamera, 'retry'>>({ stream: null, loading: false, error: null });
  const request = useRef(0);
  const shown = useRef<MediaStream | null>(null);

  const show = (stream: MediaStream | null) => {
    if (shown.current !== stream) releaseStream(shown.current);
    shown.current = stream;
  };

  const open = useCallback(
    (fallback: string, logFailure: boolean) => {
      const id = ++request.current;
      setState((s) => ({ ...s, loading: true, error: null }));
      openWebcamStream(wantedLabel).then(
        (stream) => {
          if (id !== request.current) {
            releaseStream(stream);
            return;
          }
          show(stream);
          setState({ stream, loading: false, error: null });
        },
        (error) => {
          if (id !== request.current) return;
          if (logFailure) console.warn('[CanvasPreview] Failed to get browser webcam stream:', error);
          setState({ stream: null, loading: false, error: messageOf(error) || fallback });
        },
      );
    },
    [wantedLabel],
  );

  useEffect(() => {
    show(null);
    setState({ stream: null, loading: false, error: null });
    if (!active) return undefined;
    open('Camera unavailable or busy', true);
    return () => {
      request.current++;
      show(null);
    };
    // `inputsKey` changes with any of the stage's camera inputs.
  }, [active, open, inputsKey]);

  const retry = useCallback(() => {
    if (active) open('Failed to start camera', false);
  }, [active, open]);

  return { ...state, retry };
}

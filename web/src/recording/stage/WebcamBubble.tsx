// The camera bubble of the record stage: the live picture in the project's
// webcam shape, size and ring, with loading, error and LIVE overlays.
import { Camera, CameraOff, Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { bubbleRadius, DEFAULT_BUBBLE_SIZE, ringColor, ringWidth } from './bubbleShape';

export interface WebcamBubbleProps {
  size?: number;
  shape?: string;
  borderEnabled?: boolean;
  borderColor?: string;
  borderWidth?: number;
  stream: MediaStream | null;
  loading: boolean;
  error: string | null;
  onRetry: () => void;
  /** The camera has not been asked for in this run: offer to turn it on. */
  awaitingUser: boolean;
  onAllow: () => void;
}

export function WebcamBubble(props: WebcamBubbleProps) {
  const size = props.size || DEFAULT_BUBBLE_SIZE;
  const radius = bubbleRadius(props.shape);
  const videoRef = useRef<HTMLVideoElement>(null);
  const [playing, setPlaying] = useState(false);

  useEffect(() => {
    setPlaying(false);
    const video = videoRef.current;
    if (!video) return;
    video.srcObject = props.stream;
    if (props.stream) video.play().catch(() => undefined);
  }, [props.stream]);

  const onMetadata = () => {
    videoRef.current?.play().catch((error) => console.warn('[CanvasPreview] Play on loadedmetadata error:', error));
  };
  const live = playing && props.stream !== null;

  return (
    <div
      data-testid="webcam-bubble"
      className="absolute bottom-6 right-6 z-30 overflow-hidden bg-slate-800"
      style={{ width: size, height: size, borderRadius: radius, boxShadow: '0 10px 30px rgba(0,0,0,0.5)' }}
    >
      <video
        ref={videoRef}
        muted
        playsInline
        data-testid="stage-camera"
        onLoadedMetadata={onMetadata}
        onPlaying={() => setPlaying(true)}
        className="absolute inset-0 h-full w-full -scale-x-100 object-cover transition-opacity duration-300"
        style={{ opacity: live ? 1 : 0 }}
      />
      {props.awaitingUser && !props.loading && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-1 p-2 text-center">
          <Camera size={18} className="text-text-secondary" aria-hidden />
          <button
            type="button"
            onClick={props.onAllow}
            className="rounded-md bg-violet-600 px-2 py-0.5 text-[10px] font-semibold text-white hover:bg-violet-500"
          >
            Preview Camera
          </button>
        </div>
      )}
      {props.loading && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/50 text-[10px] text-text-secondary">
          <Loader2 size={18} className="animate-spin text-violet-400" aria-hidden />
          Loading Camera...
        </div>
      )}
      {props.error && !props.loading && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/70 p-2 text-center">
          <CameraOff size={16} className="text-rose-400" aria-hidden />
          <span className="text-[10px] font-semibold text-text-primary">Camera Unavailable</span>
          <span className="w-full truncate text-[9px] text-text-secondary" title={props.error}>
            {props.error}
          </span>
          <button
            type="button"
            onClick={props.onRetry}
            className="rounded-md bg-violet-600 px-2 py-0.5 text-[10px] font-semibold text-white hover:bg-violet-500"
          >
            Retry
          </button>
        </div>
      )}
      {live && (
        <span className="absolute right-2 top-2 flex items-center gap-1 rounded-full bg-black/60 px-1.5 py-0.5 text-[9px] font-bold text-white">
          <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-emerald-400" />
          LIVE
        </span>
      )}
      {props.borderEnabled !== false && (
        <div
          className="pointer-events-none absolute inset-0"
          style={{ borderRadius: radius, border: `${ringWidth(props.borderWidth)}px solid ${ringColor(props.borderColor)}` }}
        />
      )}
    </div>
  );
}

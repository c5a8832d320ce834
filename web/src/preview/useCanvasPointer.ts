// The pointer on the preview canvas: a press on the webcam box drags it, a press
// elsewhere on the recording asks for a zoom keyframe at that spot.
import { type MouseEvent as ReactMouseEvent, type MutableRefObject, useCallback, useEffect, useRef } from 'react';

import {
  canvasPointToFocalRatio,
  contentRect,
  displayToCanvas,
  draggedWebcamPosition,
  insideRect,
  type LookConfig,
  type Point,
  webcamBox,
} from './geometry';
import type { PreviewRenderer } from './previewRenderer';
import type { WebcamPosition } from '../project/model/types';

export interface PointerCallbacks {
  config: LookConfig;
  onAddKeyframeAtPosition?: (focalX: number, focalY: number) => void;
  onWebcamMove?: (position: WebcamPosition) => void;
  /** The webcam moved under the pointer (or was let go): the preview draws it there. */
  onDragMove?: () => void;
}

function canvasPoint(canvas: HTMLCanvasElement, clientX: number, clientY: number): Point {
  const rect = canvas.getBoundingClientRect();
  return displayToCanvas(clientX - rect.left, clientY - rect.top, rect.width, rect.height);
}

export function useCanvasPointer(
  canvasRef: MutableRefObject<HTMLCanvasElement | null>,
  renderer: PreviewRenderer,
  callbacks: PointerCallbacks,
) {
  const latest = useRef(callbacks);
  latest.current = callbacks;
  const endDrag = useRef<(() => void) | null>(null);

  useEffect(() => () => endDrag.current?.(), []);

  const onMouseDown = useCallback(
    (event: ReactMouseEvent<HTMLCanvasElement>) => {
      const canvas = canvasRef.current;
      if (!canvas || event.button !== 0) return;
      const config = renderer.shaped(latest.current.config);
      const point = canvasPoint(canvas, event.clientX, event.clientY);
      const box = webcamBox(config, renderer.livePosition);
      if (config.showWebcam !== false && insideRect(point, box)) {
        event.preventDefault();
        event.stopPropagation();
        renderer.dragging = true;
        renderer.grab = { x: point.x - box.x, y: point.y - box.y };
        latest.current.onDragMove?.();
        document.body.style.cursor = 'grabbing';
        canvas.style.cursor = 'grabbing';
        const move = (e: MouseEvent) => {
          renderer.livePosition = draggedWebcamPosition(canvasPoint(canvas, e.clientX, e.clientY), renderer.grab, renderer.shaped(latest.current.config));
          latest.current.onDragMove?.();
        };
        const up = () => {
          endDrag.current?.();
          latest.current.onWebcamMove?.({ ...renderer.livePosition });
        };
        endDrag.current = () => {
          window.removeEventListener('mousemove', move);
          window.removeEventListener('mouseup', up);
          renderer.dragging = false;
          latest.current.onDragMove?.();
          document.body.style.cursor = '';
          canvas.style.cursor = 'grab';
          endDrag.current = null;
        };
        window.addEventListener('mousemove', move);
        window.addEventListener('mouseup', up);
        return;
      }
      if (insideRect(point, contentRect(config))) {
        const focal = canvasPointToFocalRatio(point, renderer.camera, config, renderer.recording ?? undefined);
        latest.current.onAddKeyframeAtPosition?.(focal.x, focal.y);
      }
    },
    [canvasRef, renderer],
  );

  const onMouseMove = useCallback(
    (event: ReactMouseEvent<HTMLCanvasElement>) => {
      const canvas = canvasRef.current;
      if (!canvas || renderer.dragging) return;
      const config = renderer.shaped(latest.current.config);
      const point = canvasPoint(canvas, event.clientX, event.clientY);
      const overWebcam = config.showWebcam !== false && insideRect(point, webcamBox(config, renderer.livePosition));
      canvas.style.cursor = overWebcam ? 'grab' : 'pointer';
    },
    [canvasRef, renderer],
  );

  return { onMouseDown, onMouseMove };
}

// The webcam position as the native export reads it.
//
// The preview stores `webcamPosition` as ratios of the free room inside the
// content rectangle: the box's top-left is content left + (content width - side)
// x ratio, so 0 and 1 put it against the content's edges. The export's webcam
// overlay places its tile the same way, but always in a full 16:9 output frame
// with the padding as margin, scaled to the output width, and with a tile side of
// at least 48 output pixels:
//   tile left = margin + x * (max(width - 2 * margin, side) - side)
// This function returns the ratios for which the exported tile's centre sits at
// the same relative place of the content as the preview's tile centre. For the
// 16:9 frame and a side of 48 px or more that is the position unchanged; a
// smaller side or a 9:16 / 1:1 preview frame gets the correction.
import type { WebcamPosition } from '../project/model/types';
import { CANVAS_HEIGHT, CANVAS_WIDTH, contentRect, type LookConfig, webcamBox, webcamSide } from './geometry';

const DEFAULT_POSITION: WebcamPosition = { x: 0.88, y: 0.85 };
const EXPORT_MIN_SIDE_PX = 48;
const EXPORT_DEFAULT_PADDING = 48;

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

function axis(centre: number, contentStart: number, contentSize: number, outSize: number, margin: number, side: number) {
  const relative = contentSize !== 0 ? (centre - contentStart) / contentSize : 0.5;
  const wantedCentre = margin + relative * (outSize - 2 * margin);
  const room = Math.max(outSize - 2 * margin, side) - side;
  return room > 0 ? clamp01((wantedCentre - side / 2 - margin) / room) : 0;
}

/** `webcam_position_x` / `webcam_position_y` for the export request, from the preview's position and look. */
export function webcamPositionForExport(position: WebcamPosition | undefined, config: LookConfig): WebcamPosition {
  const pos = {
    x: Number.isFinite(position?.x) ? clamp01(position!.x) : DEFAULT_POSITION.x,
    y: Number.isFinite(position?.y) ? clamp01(position!.y) : DEFAULT_POSITION.y,
  };
  const look = { ...config, padding: config.padding ?? EXPORT_DEFAULT_PADDING };
  const content = contentRect(look);
  const box = webcamBox(look, pos);
  const g = webcamSide(look);
  const side = Math.min(Math.max(Math.round(g), EXPORT_MIN_SIDE_PX), CANVAS_HEIGHT);
  const margin = Math.round(look.padding);
  return {
    x: axis(box.x + g / 2, content.x, content.width, CANVAS_WIDTH, margin, side),
    y: axis(box.y + g / 2, content.y, content.height, CANVAS_HEIGHT, margin, side),
  };
}

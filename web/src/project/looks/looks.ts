// The looks of a frame (background presets, cursor shapes, card, click effects,
// webcam tile, keystroke pill, springs and defaults) as one data file. The
// native build embeds the same file, so the preview and the export read one
// definition of each look; this module only gives it types.
import data from './looks.json';

export type ColorStop = readonly [offset: number, color: string];

/** A background layer as the data file writes it; later layers paint over earlier ones. */
export type LookLayer =
  | { kind: 'fill'; color: string }
  /** Linear from the canvas's top-left corner to its bottom-right corner. */
  | { kind: 'diagonal'; stops: readonly ColorStop[] }
  | { kind: 'linear'; x0: number; y0: number; x1: number; y1: number; stops: readonly ColorStop[] }
  | { kind: 'radial'; x0: number; y0: number; r0Px: number; x1: number; y1: number; r1: number; stops: readonly ColorStop[] }
  /** One colour fading to transparent between a small inner circle and radius r. */
  | { kind: 'blob'; x: number; y: number; r: number; color: string; r0Px?: number }
  /** Like a blob, with its own stops. */
  | { kind: 'glow'; x: number; y: number; r: number; stops: readonly ColorStop[]; r0Px?: number };

export interface Shadow {
  color: string;
  blur: number;
  offsetX?: number;
  offsetY?: number;
}

export interface SpringConstants {
  mass: number;
  stiffness: number;
  damping: number;
}

export interface CursorShape {
  points?: readonly (readonly [number, number])[];
  radius?: number;
  like?: string;
  fill: string;
  stroke?: string;
  width?: number;
  shadow?: Shadow;
}

export interface ClickEffectRecipe {
  /** Radial fill from the centre to the radius: offset and alpha byte of the effect colour. */
  disc?: readonly (readonly [number, number])[];
  /** Circles stroked at a share of the radius; the effect colour unless one is given. */
  strokes?: readonly { radius: number; width: number; blur: number; color?: string }[];
}

export interface Looks {
  canvas: { width: number; height: number };
  aspectRatios: Record<string, number>;
  defaults: {
    look: {
      aspectRatio: string;
      bgType: string;
      solidColor: string;
      customGradStart: string;
      customGradEnd: string;
      borderRadius: number;
      padding: number;
      shadowBlur: number;
      cursorStyle: string;
      cursorSize: number;
      clickEffectEnabled: boolean;
      clickEffectStyle: string;
      clickEffectColor: string;
      clickEffectSize: number;
      clickEffectDurationMs: number;
      webcamShape: string;
      webcamSize: number;
      webcamPosition: { x: number; y: number };
      showWebcamOverlay: boolean;
      webcamBorderEnabled: boolean;
      webcamBorderColor: string;
      webcamBorderWidth: number;
      webcamFloat3d: boolean;
      hideTaskbar: boolean;
      taskbarHeight: number;
    };
    /**
     * What an export request without these settings draws (the editor's
     * card); every other setting then takes its value in `look`.
     */
    absent: { bgType: string; padding: number; borderRadius: number; shadowBlur: number };
    /** How long a keyframe stored without a length lasts, in the preview and the export alike. */
    keyframeDurationMs: number;
    zoomScale: number;
    keystrokeShowMs: number;
  };
  backgrounds: {
    loadingColor: string;
    wallpapers: Record<string, string>;
    presets: Record<string, readonly LookLayer[]>;
    fallback: readonly LookLayer[];
    blobInnerPx: number;
  };
  card: {
    color: string;
    minRadius: number;
    shadows: readonly { color: string; blurPerShadowBlur: number; blurAdd: number; blurMin: number; offsetY: number }[];
  };
  cursors: { shapes: Record<string, CursorShape>; shadow: Shadow };
  clickEffects: { startRadius: number; fade: number; styles: Record<string, ClickEffectRecipe> };
  webcam: {
    squircleRadius: number;
    roundedRadiusPx: number;
    minRadius: number;
    fill: string;
    shadow: Shadow;
    float: {
      shadowColor: string;
      blurPerSide: number;
      dropPerSide: number;
      bobPerSide: number;
      bobMinPx: number;
      bobPeriodMs: number;
      gloss: string;
    };
    placeholder: { from: string; to: string; text: string; font: string; textColor: string };
    dodge: { reachPerSide: number; minZoom: number; opacity: number; slidePx: number };
  };
  keystrokes: {
    font: string;
    fontSizePx: number;
    fontWeight: number;
    height: number;
    radius: number;
    paddingX: number;
    bottomPx: number;
    fill: string;
    stroke: string;
    strokeWidth: number;
    textColor: string;
    shadow: Shadow;
  };
  motion: {
    exportTickMs: number;
    cameraZoom: SpringConstants;
    cameraCenter: SpringConstants;
    cursorPosition: SpringConstants & { maxSubstepS: number };
    cursorScale: SpringConstants;
    webcamOpacity: SpringConstants;
    webcamSlide: SpringConstants;
    clickPulse: { scale: number; ms: number };
    speedSwell: { fastPxPerS: number; slowPxPerS: number; pxPerSPerScale: number; maxScale: number };
    follow: { deadZone: number; rampWidth: number };
    typing: { backMs: number; aheadMs: number; backEvents: number; aheadEvents: number };
    glideMs: number;
    clickHoldMs: number;
    clickHoldEvents: number;
    clickEvents: number;
  };
}

export const LOOKS: Looks = data as unknown as Looks;

export const DEFAULT_LOOK = LOOKS.defaults.look;
export const MOTION = LOOKS.motion;

/** The cursor shape of a style with the shape it names as `like` filled in; null for an unknown style. */
export function cursorShape(style: string): CursorShape | null {
  const shapes = LOOKS.cursors.shapes;
  if (!Object.prototype.hasOwnProperty.call(shapes, style)) return null;
  const own = shapes[style];
  return own.like ? { ...shapes[own.like], ...own, like: undefined } : own;
}

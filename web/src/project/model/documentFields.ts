// The one check every value read from a project document passes. A document
// is text that a crash, another program or an attacker may have left: a
// number the editor could never have set (1e308, a negative length, a zoom of
// a million) must not reach the timeline, the preview or the export, where it
// makes arrays of absurd length or geometry of NaN. A number outside its
// field's range is clamped into it; a value of the wrong type counts as
// missing; each such mend is noted by its place in the document, so the
// editor can say that the file was damaged.

/** Longer than any one recording; a scene length beyond it is damage. */
export const MAX_SCENE_MS = 24 * 60 * 60 * 1000;

/**
 * Counts far above what a user makes by hand or smart trim proposes for
 * eight hours (one cut or zoom per second of it would be 28,800). A document
 * holding more is refused instead of freezing the page.
 */
export const DOCUMENT_COUNT_LIMITS = {
  scenes: 1000,
  keyframes: 50_000,
  cuts: 50_000,
} as const;

/** The zoom factors the timeline lets the user set. */
export const ZOOM_SCALE_RANGE = { min: 1, max: 5 } as const;

export interface NumberRange {
  min: number;
  max: number;
}

/** The inspector's control ranges of the look settings. */
export const CANVAS_NUMBER_RANGES: Readonly<Record<string, NumberRange>> = {
  borderRadius: { min: 0, max: 60 },
  padding: { min: 0, max: 100 },
  shadowBlur: { min: 0, max: 80 },
  cursorSize: { min: 50, max: 300 },
  clickEffectSize: { min: 20, max: 140 },
  clickEffectDurationMs: { min: 200, max: 1200 },
  webcamSize: { min: 60, max: 220 },
  webcamBorderWidth: { min: 1, max: 12 },
  taskbarHeight: { min: 20, max: 120 },
};

export const AUDIO_NUMBER_RANGES: Readonly<Record<string, NumberRange>> = {
  noiseReduction: { min: 0, max: 100 },
  volumeBoost: { min: 0, max: 100 },
};

/** The look settings that take one of a few names; anything else counts as missing. */
export const CANVAS_CHOICES: Readonly<Record<string, readonly string[]>> = {
  aspectRatio: ['16:9', '9:16', '1:1'],
  cursorStyle: ['mac', 'windows', 'amber', 'laser', 'emerald', 'glow', 'minimal', 'none'],
  clickEffectStyle: ['ring', 'ripple', 'soft_circle', 'neon'],
  webcamShape: ['circle', 'squircle', 'rounded'],
};

export const CANVAS_COLOR_KEYS: ReadonlySet<string> = new Set([
  'solidColor',
  'customGradStart',
  'customGradEnd',
  'clickEffectColor',
  'webcamBorderColor',
]);

const HEX_COLOR = /^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

export const isColorText = (value: unknown): value is string => typeof value === 'string' && HEX_COLOR.test(value);

/** The places in a document whose values had to be mended, in reading order. */
export class MendLog {
  readonly places: string[] = [];

  note(place: string): void {
    this.places.push(place);
  }
}

/** Where a stored value is read: its place in the document, the log of mends, the recording's length. */
export interface StoredListContext {
  place: string;
  log: MendLog;
  /** The recording's length in ms; 0 when unknown. */
  totalMs: number;
}

/** The latest time a stored time may name: the recording's end when known. */
export const timeBoundMs = (totalMs: number) => (totalMs > 0 ? totalMs : MAX_SCENE_MS);

/**
 * The times no document the editor wrote holds: a time beyond these is
 * damage (noted), one merely past the recording's end is clamped quietly.
 */
export const storedTimeRange = (totalMs: number): NumberRange => ({ min: 0, max: Math.max(totalMs, MAX_SCENE_MS) });

/**
 * A number read from `value`: undefined when absent (nothing noted), or when
 * not a finite number (noted); else clamped into `range`, noted when that
 * changed it.
 */
export function readNumber(value: unknown, range: NumberRange, place: string, log: MendLog): number | undefined {
  if (value === undefined) return undefined;
  if (typeof value !== 'number' || !Number.isFinite(value)) {
    log.note(place);
    return undefined;
  }
  const clamped = Math.min(range.max, Math.max(range.min, value));
  if (clamped !== value) log.note(place);
  return clamped;
}

/**
 * A length read from `value`: undefined when absent or 0 (a length not
 * stored, nothing noted), or when not a finite number above 0 (noted); else
 * at most `max`, noted when above it.
 */
export function readLength(value: unknown, max: number, place: string, log: MendLog): number | undefined {
  if (value === undefined || value === 0) return undefined;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) {
    log.note(place);
    return undefined;
  }
  if (value > max) log.note(place);
  return Math.min(value, max);
}

/** The reason a document is refused for its size, or null. */
export function countProblem(doc: Record<string, unknown>): string | null {
  for (const [key, limit] of Object.entries(DOCUMENT_COUNT_LIMITS)) {
    const list = doc[key];
    if (Array.isArray(list) && list.length > limit) {
      return `The document holds ${list.length} ${key}, more than the ${limit} a project can hold`;
    }
  }
  return null;
}

/** The mended places as a short text: the first few, then how many more. */
export function describeMends(places: readonly string[], shown = 3): string {
  const head = places.slice(0, shown).join(', ');
  return places.length > shown ? `${head} and ${places.length - shown} more` : head;
}

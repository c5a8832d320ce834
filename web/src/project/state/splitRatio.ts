// The preview/timeline split of the editing column, in percent of its height.

export const SPLIT_STORAGE_KEY = 'tavlet_preview_split';
export const DEFAULT_SPLIT_RATIO = 58;
export const MIN_SPLIT_RATIO = 20;
export const MAX_SPLIT_RATIO = 80;

export function clampSplitRatio(ratio: number): number {
  if (!Number.isFinite(ratio)) return DEFAULT_SPLIT_RATIO;
  return Math.min(MAX_SPLIT_RATIO, Math.max(MIN_SPLIT_RATIO, ratio));
}

/** The stored split, clamped; the default when nothing usable is stored. */
export function readStoredSplitRatio(storage: Pick<Storage, 'getItem'> | undefined = globalThis.localStorage): number {
  let text: string | null = null;
  try {
    text = storage?.getItem(SPLIT_STORAGE_KEY) ?? null;
  } catch {
    text = null;
  }
  if (text === null || text.trim() === '') return DEFAULT_SPLIT_RATIO;
  const value = Number(text);
  return Number.isFinite(value) ? clampSplitRatio(value) : DEFAULT_SPLIT_RATIO;
}

export function storeSplitRatio(ratio: number, storage: Pick<Storage, 'setItem'> | undefined = globalThis.localStorage): void {
  try {
    storage?.setItem(SPLIT_STORAGE_KEY, String(ratio));
  } catch {
    // Web storage full or unavailable: the split simply is not remembered.
  }
}

/** The ratio while dragging: the start ratio moved by the pointer's travel in percent of the column. */
export function dragSplitRatio(startRatio: number, startY: number, currentY: number, columnHeight: number): number {
  if (!(columnHeight > 0)) return clampSplitRatio(startRatio);
  return clampSplitRatio(startRatio + ((currentY - startY) / columnHeight) * 100);
}

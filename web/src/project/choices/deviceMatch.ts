// Native device lists and the browser's media devices name the same hardware
// differently: the native side by device path or card name, the browser by
// opaque ids whose labels appear once the page may use the device. These
// helpers find the browser device that best matches a native name.

export interface MediaDeviceLike {
  deviceId: string;
  kind: string;
  label: string;
}

/** Empty or a placeholder: no particular device was chosen. */
export function isPlaceholderChoice(wanted: string | null | undefined): boolean {
  const w = (wanted ?? '').trim();
  return w === '' || w === 'default_cam' || w === 'default';
}

/** The words of a name that are worth matching on: longer than two characters. */
export function significantWords(text: string): string[] {
  return text
    .toLowerCase()
    .trim()
    .split(/[\s_-]+/)
    .filter((word) => word.length > 2);
}

/**
 * The id of the device of `kind` that `wanted` names: an exact device id, else
 * a label containing the name or contained in it, else a label containing one
 * of its longer words. Undefined for a placeholder or when nothing matches.
 */
export function matchDeviceByLabel(
  devices: readonly MediaDeviceLike[],
  kind: MediaDeviceKind | string,
  wanted: string | null | undefined,
): string | undefined {
  if (isPlaceholderChoice(wanted)) return undefined;
  const raw = (wanted ?? '').trim();
  const w = raw.toLowerCase();
  const candidates = devices.filter((device) => device.kind === kind);

  const exact = candidates.find((device) => device.deviceId === raw);
  if (exact) return exact.deviceId;

  const byLabel = candidates.find((device) => {
    const label = device.label.toLowerCase().trim();
    return label !== '' && (label.includes(w) || w.includes(label));
  });
  if (byLabel) return byLabel.deviceId;

  const words = significantWords(w);
  const byWord = candidates.find((device) => {
    const label = device.label.toLowerCase();
    return words.some((word) => label.includes(word));
  });
  return byWord?.deviceId;
}

/** True when a track's label already names the wanted device (or tells nothing). */
export function labelMatches(label: string, wanted: string): boolean {
  const l = label.toLowerCase().trim();
  const w = wanted.toLowerCase().trim();
  return l === '' || l.includes(w) || w.includes(l);
}

// Browser camera streams for the live pictures before a recording. Every
// stream opened here is registered, so that all of them can be closed before
// the native webcam recorder needs the device.
import { isPlaceholderChoice, labelMatches, matchDeviceByLabel } from '../../project/choices/deviceMatch';

const openStreams = new Set<MediaStream>();

const IDEAL_SIZE = { width: { ideal: 1280 }, height: { ideal: 720 } };

function mediaDevices(): MediaDevices {
  if (!navigator.mediaDevices) throw new Error('This page has no access to media devices.');
  return navigator.mediaDevices;
}

async function listDevices(): Promise<MediaDeviceInfo[] | undefined> {
  try {
    return await mediaDevices().enumerateDevices();
  } catch (error) {
    console.error('[webcam] Failed to enumerate devices:', error);
    return undefined;
  }
}

/** The browser device id of the wanted camera (its native name), if any device matches. */
export async function resolveWebcamDeviceId(wanted: string | null | undefined): Promise<string | undefined> {
  if (isPlaceholderChoice(wanted)) return undefined;
  const devices = await listDevices();
  return devices ? matchDeviceByLabel(devices, 'videoinput', wanted) : undefined;
}

/** The browser device id of the wanted microphone (its native name), if any device matches. */
export async function resolveMicDeviceId(wanted: string | null | undefined): Promise<string | undefined> {
  if (isPlaceholderChoice(wanted)) return undefined;
  const devices = await listDevices();
  return devices ? matchDeviceByLabel(devices, 'audioinput', wanted) : undefined;
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) {
    try {
      track.stop();
    } catch {
      // A track that cannot be stopped is already gone.
    }
  }
}

function register(stream: MediaStream): void {
  openStreams.add(stream);
  for (const track of stream.getVideoTracks()) {
    track.addEventListener('ended', () => openStreams.delete(stream));
  }
}

function attempts(deviceId: string | undefined): MediaTrackConstraints[] {
  const list: MediaTrackConstraints[] = [];
  if (deviceId) {
    list.push({ deviceId: { ideal: deviceId }, ...IDEAL_SIZE }, { deviceId: { ideal: deviceId } });
  }
  list.push({ ...IDEAL_SIZE }, {});
  return list;
}

/**
 * Opens the camera that best matches `wanted` (a native camera name, or a
 * placeholder for any camera). Fails with the last error when no attempt
 * gives a video track.
 */
export async function openWebcamStream(wanted: string | null | undefined): Promise<MediaStream> {
  const deviceId = await resolveWebcamDeviceId(wanted);
  let lastError: unknown;
  let winner: MediaStream | undefined;
  for (const video of attempts(deviceId)) {
    try {
      const stream = await mediaDevices().getUserMedia({ video: Object.keys(video).length ? video : true, audio: false });
      if (stream.getVideoTracks().length > 0) {
        winner = stream;
        break;
      }
      stopTracks(stream);
    } catch (error) {
      console.warn('[webcam] Constraint attempt failed:', video, error);
      lastError = error;
    }
  }
  if (!winner) throw lastError ?? new Error('Unable to obtain any video stream from camera.');
  register(winner);

  // Before camera permission the labels are hidden and the default camera
  // opens; now that they are visible, switch to the wanted one.
  if (!deviceId && !isPlaceholderChoice(wanted)) {
    const track = winner.getVideoTracks()[0];
    const w = (wanted ?? '').toLowerCase().trim();
    if (!labelMatches(track.label, w)) {
      const targeted = await resolveWebcamDeviceId(wanted);
      if (targeted && targeted !== track.getSettings().deviceId) {
        try {
          const stream = await mediaDevices().getUserMedia({
            video: { deviceId: { ideal: targeted }, ...IDEAL_SIZE },
            audio: false,
          });
          stopTracks(winner);
          openStreams.delete(winner);
          register(stream);
          return stream;
        } catch (error) {
          console.warn('[webcam] Could not switch to targeted camera after label reveal:', error);
        }
      }
    }
  }
  return winner;
}

/** Stops every registered camera stream, so that the native recorder can open the device. */
export function stopAllWebcamStreams(): void {
  for (const stream of openStreams) stopTracks(stream);
  openStreams.clear();
}

/** Streams opened here and not yet stopped or ended. */
export function openWebcamStreamCount(): number {
  return openStreams.size;
}

/** Stops a stream a caller no longer needs. */
export function releaseStream(stream: MediaStream | null | undefined): void {
  if (!stream) return;
  stopTracks(stream);
  openStreams.delete(stream);
}

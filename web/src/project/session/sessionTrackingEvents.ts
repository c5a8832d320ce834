// A session's tracking events: the file packed by the program's one reader
// of tracking files and loaded as an asset (an hour of 60 Hz moves is some
// 45 MB of JSON, which takes seconds to cross the native channel as an answer,
// and 6 MB packed). The events command answers whenever the file cannot be
// loaded as an asset: missing (it may recover the file from an interrupted
// recording's side file), outside the asset scope, not a regular file.
import { backendApi } from '../../api/backendApi';
import { fileExists } from '../../api/files';
import { joinPath, loadableUrl, toForwardSlashes } from '../model/mediaSrc';
import type { TrackingEvent } from '../model/types';
import { readTrackingEvents } from './readTrackingEvents';

export interface TrackingEventsIo {
  fileExists(path: string): Promise<boolean>;
  /** The file's events as the program's reader packs them; rejects when the file cannot be loaded. */
  readEvents(url: string): Promise<TrackingEvent[]>;
  command(dirPath?: string): Promise<TrackingEvent[]>;
  now(): number;
}

const pageIo: TrackingEventsIo = {
  fileExists,
  readEvents: readTrackingEvents,
  command: (dirPath) => backendApi.getTrackingEvents(dirPath),
  now: () => Date.now(),
};

/** The events get_tracking_events answers for `dirPath`, read without the native channel where it can be. */
export async function sessionTrackingEvents(dirPath?: string, io: TrackingEventsIo = pageIo): Promise<TrackingEvent[]> {
  // Without a folder the command answers for the current session.
  if (!dirPath) return io.command(dirPath);
  const file = joinPath(toForwardSlashes(dirPath), 'tracking_events.json');
  // Asked first so that a missing file is no failed load in the page's console.
  if (await io.fileExists(file).catch(() => false)) {
    const events = await io.readEvents(loadableUrl(file, io.now())).catch(() => null);
    if (events) return events;
  }
  return io.command(dirPath);
}

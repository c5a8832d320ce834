// Where a session's events come from: the file packed by the program and
// loaded as an asset, the native command whenever that cannot be loaded.
import { describe, expect, it, vi } from 'vitest';

import type { TrackingEvent } from '../model/types';
import { sessionTrackingEvents, type TrackingEventsIo } from './sessionTrackingEvents';

const FROM_FILE = [{ timestamp_ms: 1, event_type: { type: 'mouse_move', x: 1, y: 2 } }] as unknown as TrackingEvent[];
const FROM_COMMAND = [{ timestamp_ms: 2, event_type: { type: 'mouse_move', x: 3, y: 4 } }] as unknown as TrackingEvent[];

function io(over: Partial<TrackingEventsIo>) {
  return {
    fileExists: vi.fn(async () => true),
    readEvents: vi.fn(async (): Promise<TrackingEvent[]> => FROM_FILE),
    command: vi.fn(async () => FROM_COMMAND),
    now: () => 1234,
    ...over,
  };
}

describe('sessionTrackingEvents', () => {
  it('reads the folder’s file as an asset, without the command', async () => {
    const fake = io({});
    await expect(sessionTrackingEvents('C:\\rec\\Session 1/', fake)).resolves.toEqual(FROM_FILE);
    expect(fake.fileExists).toHaveBeenCalledWith('C:/rec/Session 1/tracking_events.json');
    expect(fake.readEvents).toHaveBeenCalledWith('asset://localhost/C%3A%2Frec%2FSession%201%2Ftracking_events.json?t=1234');
    expect(fake.command).not.toHaveBeenCalled();
  });

  it('answers no events for a file the program’s reader refuses, as the command would', async () => {
    const fake = io({ readEvents: vi.fn(async () => []) });
    await expect(sessionTrackingEvents('/rec/s', fake)).resolves.toEqual([]);
    expect(fake.command).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<TrackingEventsIo>]>([
    ['the file is missing (the command may recover it)', { fileExists: vi.fn(async () => false) }],
    ['the existence check fails', { fileExists: vi.fn(async () => Promise.reject(new Error('gone'))) }],
    ['the asset cannot be loaded', { readEvents: vi.fn(async () => Promise.reject(new Error('denied'))) }],
    ['the packed events are damaged', { readEvents: vi.fn(async () => Promise.reject(new Error('the packed events are damaged'))) }],
  ])('asks the command when %s', async (_name, over) => {
    const fake = io(over);
    await expect(sessionTrackingEvents('/rec/s', fake)).resolves.toEqual(FROM_COMMAND);
    expect(fake.command).toHaveBeenCalledWith('/rec/s');
  });

  it('leaves the current session (no folder named) to the command', async () => {
    const fake = io({});
    await expect(sessionTrackingEvents(undefined, fake)).resolves.toEqual(FROM_COMMAND);
    expect(fake.command).toHaveBeenCalledWith(undefined);
    expect(fake.readEvents).not.toHaveBeenCalled();
  });
});

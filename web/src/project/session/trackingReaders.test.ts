// The page's reader answers, for each tracking file of the table the native
// events command is held to as well (tests/fixtures/tracking_readers.json),
// the same events: read whole, and read in pieces by the workers' rules.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

import { describe, expect, it } from 'vitest';

import { packEvents, unpackEvents } from '../model/packedEvents';
import { readInPieces, readPiece } from './trackingChunks';
import { trackingEventsFromBytes } from './trackingText';

interface Case {
  name: string;
  text?: string;
  hex?: string;
  parts?: Array<[string, number]>;
  events: unknown[];
  pageDefers?: boolean;
}

const TABLE = resolve(__dirname, '../../../../tests/fixtures/tracking_readers.json');
const CASES = (JSON.parse(readFileSync(TABLE, 'utf8')) as { cases: Case[] }).cases;

function caseBytes({ text, hex, parts }: Case): Uint8Array {
  if (text !== undefined) return new TextEncoder().encode(text);
  if (hex !== undefined) return Uint8Array.from(hex.match(/../g) ?? [], (byte) => parseInt(byte, 16));
  return new TextEncoder().encode((parts ?? []).map(([part, count]) => part.repeat(count)).join(''));
}

/** Events as plain data, in the records the page keeps. */
const plain = (events: unknown[] | null) => (events ? (JSON.parse(JSON.stringify(unpackEvents([packEvents(events)]))) as unknown[]) : null);

describe('the page’s tracking reader and the native one', () => {
  it.each(CASES.map((c) => [c.name, c] as const))('%s', async (_name, entry) => {
    const bytes = caseBytes(entry);
    const expected = entry.pageDefers ? null : entry.events;
    expect(trackingEventsFromBytes(bytes)).toEqual(expected);
    const source = { size: bytes.length, bytes: async (start: number, end: number) => bytes.slice(start, end).buffer };
    const inPieces = await readInPieces(source, async (start, end, place) => readPiece(bytes.slice(start, end), place), 16);
    expect(plain(inPieces)).toEqual(plain(expected));
  });
});

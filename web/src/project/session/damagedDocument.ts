// A project whose document cannot be read at all (cut short while it was
// written, not text, not a project) is told in words, and its session's
// recording, when it plays, is offered as a fresh project without the edits.
// Documents with damaged values are mended as they are read and never get here.
import { joinPath, lastPathPart, parentFolder } from '../model/mediaSrc';
import type { StoreCore } from '../state/core';
import { errorMessage } from '../state/core';
import type { DamagedDocument } from '../state/types';

const NOT_READ = 'so its zooms, cuts and looks cannot be read';

/** Refusals of a document that no mending can open, as the native side and the reader give them. */
const DAMAGES: [RegExp, (match: RegExpMatchArray) => string][] = [
  // The parser met the end of the text inside a value or a string.
  [/^Invalid project JSON format: .*(unexpected end of input|missing closing quote)/, () => `The project's file ends too early: it was cut off while it was being written, ${NOT_READ}.`],
  [/^Invalid project JSON format: /, () => `The project's file is damaged: its text is no longer a project, ${NOT_READ}.`],
  [/^Failed to read project file: stream did not contain valid UTF-8/, () => `The project's file is damaged: it holds bytes that are not text, ${NOT_READ}.`],
  [/^The file is not a Tavlet project document/, () => `The project's file does not hold a Tavlet project, ${NOT_READ}.`],
  [
    /^The document holds (\d+) (scenes|keyframes|cuts), more than the (\d+) a project can hold/,
    (m) => `The project's file holds ${m[1]} ${m[2] === 'keyframes' ? 'zooms' : m[2]}, more than the ${m[3]} a project can hold, ${NOT_READ}.`,
  ],
];

/** What is wrong with a document the open refused, in words; null when the refusal is not a damage (a missing file, no permission). */
export function damageOf(error: unknown): string | null {
  const text = errorMessage(error);
  for (const [pattern, words] of DAMAGES) {
    const match = text.match(pattern);
    if (match) return words(match);
  }
  return null;
}

/** The session videos a folder may hold, the mixed one first. */
const SESSION_VIDEOS = ['muxed_screen.mp4', 'raw_screen.mp4'];

/** Whether the document's folder holds a recording that plays (it has a length). */
async function recordingPlays(core: StoreCore, folder: string): Promise<boolean> {
  if (!folder) return false;
  for (const name of SESSION_VIDEOS) {
    const secs = await core.deps.getVideoDuration(`${folder}/${name}`).catch(() => 0);
    if (Number.isFinite(secs) && secs > 0) return true;
  }
  return false;
}

/** The damaged document at `path` as the editor tells it; null when `error` is not a damage. */
export async function describeDamagedDocument(core: StoreCore, path: string, error: unknown): Promise<DamagedDocument | null> {
  const reason = damageOf(error);
  if (reason === null) return null;
  // A session folder was opened: its document is the one that was read.
  const document = /\.(tavletproj|json)$/i.test(path) ? path : joinPath(path, 'project.tavletproj');
  const folder = parentFolder(document);
  return { path: document, name: lastPathPart(folder), reason, hasRecording: await recordingPlays(core, folder) };
}

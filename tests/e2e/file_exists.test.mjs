// The existence check the editor uses for session files: answered inside the
// asset scope, refused outside it, so it tells no more than loading would.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

describe('file existence for the pages', () => {
  let program;
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-exists-'));
  const session = join(home, 'Videos', 'Tavlet', 'Session_1');
  const outside = join(home, 'private');

  before(async () => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
    mkdirSync(session, { recursive: true });
    writeFileSync(join(session, 'mic_track.wav'), 'RIFF');
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, 'secret.txt'), 'x');
    program = await startProgram({ env: { XDG_CONFIG_HOME: join(home, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  for (const [name, path, expected] of [
    ['a session file', () => join(session, 'mic_track.wav'), { ok: true, value: true }],
    ['a missing file of a session', () => join(session, 'raw_webcam.mp4'), { ok: true, value: false }],
    // A source left empty and made into its folder's path names no file.
    ['the session folder itself', () => session, { ok: true, value: false }],
    ['the session folder with a trailing slash', () => `${session}/`, { ok: true, value: false }],
    ['a file outside the scope', () => join(outside, 'secret.txt'), { ok: false }],
    ['a missing file outside the scope', () => join(outside, 'none.txt'), { ok: false }],
    ['a relative path', () => 'mic_track.wav', { ok: false }],
  ]) {
    it(`answers for ${name}`, async () => {
      const answer = await invokeIn(program.pages.main, 'plugin:fs|exists', { path: path() });
      assert.equal(answer.ok, expected.ok, JSON.stringify(answer));
      if (expected.ok) assert.equal(answer.value, expected.value);
      else assert.match(String(answer.error), /forbidden path/);
    });
  }
});

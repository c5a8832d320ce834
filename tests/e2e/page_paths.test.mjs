// Paths the pages ask the program about, on one start with one home: the
// existence check the editor uses for session files (answered inside the
// asset scope, refused outside it, so it tells no more than loading would),
// and the save dialog, which answers a name with the chosen filter's
// extension so the project save accepts a name typed without one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, sleep, startProgram, waitFor } from './harness.mjs';

let program;
const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-paths-'));
const videos = join(home, 'Videos');
const session = join(videos, 'Tavlet', 'Session_1');
const outside = join(home, 'private');

before(async () => {
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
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

describe('file existence for the pages', () => {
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

// Accepts the dialog titled `title` as it stands (its name field holds the default path's name).
async function acceptDialog(title) {
  const id = await waitFor(`a dialog titled ${title}`, () =>
    execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).toString().trim().split('\n')[0], 30_000);
  await sleep(300);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'Return']);
}

describe('the save dialog', () => {
  it('adds the filter extension to a name typed without one, and the project saves there', async () => {
    const options = {
      title: 'Save Project As',
      defaultPath: join(home, 'myproj'),
      filters: [{ name: 'Tavlet Project', extensions: ['tavletproj'] }],
    };
    const picked = invokeIn(program.pages.main, 'plugin:dialog|save', { options });
    await acceptDialog(options.title);
    const answer = await picked;
    assert.deepEqual(answer, { ok: true, value: join(home, 'myproj.tavletproj') });

    const saved = await invokeIn(program.pages.main, 'save_project_data', { projectPath: answer.value, projectJson: '{}' });
    assert.deepEqual(saved, { ok: true, value: join(home, 'myproj.tavletproj') });
    assert.ok(existsSync(join(home, 'myproj.tavletproj')));
  });

  it('offers a bare default name in the Videos folder, not in the working directory', async () => {
    const options = { title: 'Save Exported Video', defaultPath: 'Tavlet_1080p_60fps.mp4', filters: [{ name: 'MP4 Video', extensions: ['mp4'] }] };
    const picked = invokeIn(program.pages.main, 'plugin:dialog|save', { options });
    await acceptDialog(options.title);
    assert.deepEqual(await picked, { ok: true, value: join(videos, 'Tavlet_1080p_60fps.mp4') });
  });
});

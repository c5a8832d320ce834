// Which session media the pages may load: a Videos folder made after start-up,
// and sessions in a storage folder of the user's choice once a project there is
// opened or a recording is prepared there; never their siblings.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

describe('session media in the asset scope', () => {
  let program;
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-scope-'));
  const videos = join(home, 'Videos');
  const custom = join(home, 'storage');

  const load = (path) => program.pages.main.evaluate((p) => new Promise((resolveLoad) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', `asset://localhost/${encodeURIComponent(p)}`);
    xhr.onload = () => resolveLoad(xhr.status === 200 ? xhr.responseText : `status ${xhr.status}`);
    xhr.onerror = () => resolveLoad('refused');
    xhr.send();
  }), path);

  function writeClip(folder, name = 'clip.bin') {
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, name), `bytes of ${name}`);
    return join(folder, name);
  }

  before(async () => {
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
    program = await startProgram({ env: { XDG_CONFIG_HOME: join(home, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('serves a Videos folder made after start-up', async () => {
    const clip = writeClip(join(videos, 'Tavlet', 'First_session'));
    assert.equal(await load(clip), 'bytes of clip.bin');
  });

  it('serves a session in a custom folder once its project is opened, not its siblings', async () => {
    const session = join(custom, 'Talk_2026');
    const clip = writeClip(session);
    writeFileSync(join(session, 'project.tavletproj'), '{"version":"1.0.0"}');
    const sibling = writeClip(join(custom, 'Other_session'));
    const beside = writeClip(custom, 'loose.bin');
    assert.equal(await load(clip), 'refused');

    const opened = await invokeIn(program.pages.main, 'load_project_data', { projectPath: session });
    assert.equal(opened.ok, true, JSON.stringify(opened));
    assert.equal(await load(clip), 'bytes of clip.bin');
    assert.equal(await load(sibling), 'refused');
    assert.equal(await load(beside), 'refused');
  });

  it('serves the session folder of a recording prepared in a custom folder', async () => {
    const config = { source_id: 'display_0', system_audio: false, fps: 30, output_path: join(custom, 'recordings') };
    const prepared = await invokeIn(program.pages.main, 'prepare_recording', { config });
    assert.equal(prepared.ok, true, JSON.stringify(prepared));
    const clip = writeClip(prepared.value, 'probe.bin');
    const beside = writeClip(join(custom, 'recordings'), 'loose.bin');
    assert.equal(await load(clip), 'bytes of probe.bin');
    assert.equal(await load(beside), 'refused');
    assert.equal((await invokeIn(program.pages.main, 'stop_recording', {})).ok, true);
  });
});

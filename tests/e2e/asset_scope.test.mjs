// Which session media the pages may load: a Videos folder made after start-up,
// and sessions in a storage folder of the user's choice once a project there is
// opened or a recording is prepared there; never their siblings, and never a
// hidden folder of home, whatever document a page saves and loads there.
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
    program = await startProgram({ env: { HOME: home, XDG_CONFIG_HOME: join(home, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('serves a Videos folder made after start-up', async () => {
    const clip = writeClip(join(videos, 'Tavlet', 'First_session'));
    assert.equal(await load(clip), 'bytes of clip.bin');
  });

  it('answers a range request with exactly the bytes of its range', async () => {
    const bytes = Buffer.from(Array.from({ length: 200_000 }, (_, i) => (i * 7 + (i >> 8)) % 251));
    mkdirSync(join(videos, 'Tavlet', 'Ranges'), { recursive: true });
    const file = join(videos, 'Tavlet', 'Ranges', 'raw_screen.mp4');
    writeFileSync(file, bytes);
    const fnv = (view) => {
      let h = 0x811c9dc5;
      for (const b of view) h = Math.imul(h ^ b, 0x01000193) >>> 0;
      return h;
    };
    // Ranges that end inside the engine's 64 KiB reading pieces, at the file's end, and none.
    for (const [range, first, end] of [
      ['bytes=1000-70999', 1000, 71000],
      ['bytes=0-9', 0, 10],
      ['bytes=150000-', 150000, 200000],
      ['bytes=199990-199999', 199990, 200000],
      [null, 0, 200000],
    ]) {
      const got = await program.pages.main.evaluate(([p, header]) => new Promise((resolveLoad) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', `asset://localhost/${encodeURIComponent(p)}`);
        xhr.responseType = 'arraybuffer';
        if (header) xhr.setRequestHeader('Range', header);
        xhr.onload = () => {
          let h = 0x811c9dc5;
          for (const b of new Uint8Array(xhr.response)) h = Math.imul(h ^ b, 0x01000193) >>> 0;
          resolveLoad({ status: xhr.status, length: xhr.response.byteLength, hash: h });
        };
        xhr.onerror = () => resolveLoad('refused');
        xhr.send();
      }), [file, range]);
      assert.deepEqual(got, { status: range ? 206 : 200, length: end - first, hash: fnv(bytes.subarray(first, end)) }, String(range));
    }
  });

  it('lists and serves a session whose folder name holds a backslash', async () => {
    const session = join(videos, 'Tavlet', 'Demo\\Take');
    const clip = writeClip(session, 'raw_screen.mp4');
    const listed = await invokeIn(program.pages.main, 'list_recent_projects', {});
    assert.equal(listed.ok, true, JSON.stringify(listed));
    const entry = listed.value.find((e) => e.id === 'Demo\\Take');
    assert.ok(entry, JSON.stringify(listed.value));
    assert.equal(entry.video_path, clip);
    assert.equal(await load(entry.video_path), 'bytes of raw_screen.mp4');
  });

  it('serves the session folder of a recording prepared in a custom folder', async () => {
    const config = { source_id: 'display_0', system_audio: false, fps: 30, output_path: custom };
    const prepared = await invokeIn(program.pages.main, 'prepare_recording', { config });
    assert.equal(prepared.ok, true, JSON.stringify(prepared));
    const clip = writeClip(prepared.value, 'probe.bin');
    const beside = writeClip(custom, 'loose.bin');
    assert.equal(await load(clip), 'bytes of probe.bin');
    assert.equal(await load(beside), 'refused');
    assert.equal((await invokeIn(program.pages.main, 'stop_recording', {})).ok, true);
  });

  it('serves a session of that storage folder once its project is opened, not its siblings', async () => {
    const session = join(custom, 'Talk_2026');
    const clip = writeClip(session);
    writeClip(session, 'raw_screen.mp4');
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

  it('never serves a hidden folder of home after a document is saved and loaded there', async () => {
    const keys = join(home, '.ssh');
    const key = writeClip(keys, 'id_rsa');
    writeClip(keys, 'raw_screen.mp4');
    const document = join(keys, 'project.tavletproj');
    const saved = await invokeIn(program.pages.main, 'save_project_data', { projectPath: document, projectJson: '{"version":"1.0.0"}' });
    if (!saved.ok) writeFileSync(document, '{"version":"1.0.0"}');
    await invokeIn(program.pages.main, 'load_project_data', { projectPath: document });
    await invokeIn(program.pages.main, 'load_project_data', { projectPath: keys });
    assert.equal(await load(key), 'refused');
    // Nor home itself, nor the folder above a session.
    await invokeIn(program.pages.main, 'save_project_data', { projectPath: join(home, 'x.tavletproj'), projectJson: '{}' });
    await invokeIn(program.pages.main, 'load_project_data', { projectPath: join(home, 'x.tavletproj') });
    assert.equal(await load(key), 'refused');
    assert.equal(await load(join(custom, 'loose.bin')), 'refused');
  });

  it('writes a page\'s bytes only into the current session, never over its recordings', async () => {
    const config = { source_id: 'display_0', system_audio: false, fps: 30, output_path: custom };
    const prepared = await invokeIn(program.pages.main, 'prepare_recording', { config });
    assert.equal(prepared.ok, true, JSON.stringify(prepared));
    const write = (path) => invokeIn(program.pages.main, 'write_binary_file', { path, data: [35, 33] });
    assert.equal((await write(join(prepared.value, 'frame.png'))).ok, true);
    for (const outside of [join(home, '.local', 'share', 'applications', 'x.desktop'), join(custom, 'x.desktop'),
      join(prepared.value, '..', 'x.desktop'), join(prepared.value, 'raw_screen.recording.mp4'), join(prepared.value, 'capture_manifest.json')]) {
      const answer = await write(outside);
      assert.equal(answer.ok, false, outside);
      assert.match(answer.error, /^Refusing to write/);
    }
    assert.equal((await invokeIn(program.pages.main, 'stop_recording', {})).ok, true);
  });
});

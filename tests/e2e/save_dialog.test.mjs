// The save dialog answers a name with the chosen filter's extension, so the
// project save accepts a name typed without one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Accepts the dialog titled `title` as it stands (its name field holds the default path's name).
async function acceptDialog(title) {
  let id = '';
  for (let i = 0; i < 100 && !id; i += 1) {
    try {
      id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).toString().trim().split('\n')[0];
    } catch {
      await sleep(100);
    }
  }
  assert.ok(id, `no dialog titled ${title}`);
  await sleep(300);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'Return']);
}

describe('the save dialog', () => {
  let program;
  const folder = mkdtempSync(join(tmpdir(), 'tavlet-e2e-save-'));
  const videos = join(folder, 'Videos');
  before(async () => {
    mkdirSync(join(folder, 'config'), { recursive: true });
    mkdirSync(videos);
    writeFileSync(join(folder, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
    program = await startProgram({ env: { XDG_CONFIG_HOME: join(folder, 'config') } });
  });
  after(async () => {
    await program?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it('adds the filter extension to a name typed without one, and the project saves there', async () => {
    const options = {
      title: 'Save Project As',
      defaultPath: join(folder, 'myproj'),
      filters: [{ name: 'Tavlet Project', extensions: ['tavletproj'] }],
    };
    const picked = invokeIn(program.pages.main, 'plugin:dialog|save', { options });
    await acceptDialog(options.title);
    const answer = await picked;
    assert.deepEqual(answer, { ok: true, value: join(folder, 'myproj.tavletproj') });

    const saved = await invokeIn(program.pages.main, 'save_project_data', { projectPath: answer.value, projectJson: '{}' });
    assert.deepEqual(saved, { ok: true, value: join(folder, 'myproj.tavletproj') });
    assert.ok(existsSync(join(folder, 'myproj.tavletproj')));
  });

  it('offers a bare default name in the Videos folder, not in the working directory', async () => {
    const options = { title: 'Save Exported Video', defaultPath: 'Tavlet_1080p_60fps.mp4', filters: [{ name: 'MP4 Video', extensions: ['mp4'] }] };
    const picked = invokeIn(program.pages.main, 'plugin:dialog|save', { options });
    await acceptDialog(options.title);
    assert.deepEqual(await picked, { ok: true, value: join(videos, 'Tavlet_1080p_60fps.mp4') });
  });
});

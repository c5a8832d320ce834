// Nothing is left behind and nothing outlives the program: what work cut
// short left in the projects and storage folders is gone after the next
// start, and an FFmpeg child of the program ends when the program is ended
// by SIGTERM (what a desktop's logout sends) or SIGKILL.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { sleep, startProgram, waitFor } from './harness.mjs';

// A home with its own Videos folder (the projects folder is Videos/Tavlet in it).
function makeHome(prefix) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  return { home, projects: join(home, 'Videos', 'Tavlet'), env: { HOME: home, XDG_CONFIG_HOME: join(home, 'config') } };
}

// The state of process `pid` ('Z' for a zombie), or null when it is gone.
function processState(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
  } catch {
    return null;
  }
}

const ended = (pid) => ['Z', null].includes(processState(pid));

// The FFmpeg processes whose parent is `parentPid`, with their arguments.
function ffmpegChildren(parentPid) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) !== parentPid || !stat.includes('(ffmpeg)')) continue;
      found.push({ pid: Number(name), args: readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0') });
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

describe('what work cut short left behind', { timeout: 120_000 }, () => {
  it('is gone after the next start, in the projects folder, the storage folders and their sessions', async () => {
    const { home, projects, env } = makeHome('tavlet-e2e-leftovers-');
    const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-e2e-leftovers-data-'));
    const session = join(projects, 'Session_1');
    const storage = join(home, 'Elsewhere');
    const storageSession = join(storage, 'Session_2');
    for (const folder of [session, storageSession, join(dataHome, 'com.tavlet.app')]) mkdirSync(folder, { recursive: true });
    writeFileSync(join(dataHome, 'com.tavlet.app', 'settings.json'), JSON.stringify({ storage_folders: [storage] }));
    const leftovers = [
      join(projects, '.tavlet_a1b2c3_My export.mp4'), // an export into the projects folder
      join(session, '.tavlet_d4e5f6_temp_raw_screen.mp4'), // a join
      join(session, '.tavlet_Q1w2E3_temp_mic_track.wav'),
      join(session, 'concat_list_raw_screen.mp4.txt'),
      join(session, '.capture_manifest.json.Ab12Cd'), // a manifest save
      join(session, '.tavlet_z9y8x7_thumbnail.jpg'),
      join(storage, '.tavlet_g7h8i9_Demo.mp4'),
      join(storageSession, '.tavlet_j1k2l3_temp_raw_screen.mp4'),
    ];
    const kept = [join(session, 'notes.txt'), join(session, '.notes.txt.Ab12Cd'), join(storage, 'holiday.mp4')];
    for (const file of [...leftovers, ...kept]) writeFileSync(file, 'bytes');
    let program;
    try {
      program = await startProgram({ env, dataHome });
      for (const file of leftovers) assert.ok(!existsSync(file), `${file} is still there`);
      for (const file of kept) assert.ok(existsSync(file), `${file} was removed`);
      assert.match(program.output(), /left by work that was cut short/);
    } finally {
      await program?.stop();
      for (const folder of [home, dataHome]) rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('an FFmpeg child of the program', { timeout: 600_000 }, () => {
  // A session whose mixed video is missing: the start-up makes it with FFmpeg
  // over an hour of microphone sound, which takes far longer than any bound here.
  const { home, projects, env } = makeHome('tavlet-e2e-children-');
  const session = join(projects, 'Long_Session');
  const prepare = () => {
    mkdirSync(session, { recursive: true });
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=black:s=32x32:r=1:d=3600', '-c:v', 'libx264',
      '-preset', 'ultrafast', join(session, 'raw_screen.mp4')]);
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=8000:duration=3600', '-c:a', 'pcm_u8',
      join(session, 'mic_track.wav')]);
  };

  for (const signal of ['SIGTERM', 'SIGKILL']) {
    it(`ends when the program is ended by ${signal}`, async () => {
      if (!existsSync(join(session, 'raw_screen.mp4'))) prepare();
      const dataHome = mkdtempSync(join(tmpdir(), 'tavlet-e2e-children-data-'));
      const program = await startProgram({ env, dataHome });
      try {
        const mix = await waitFor('the mix of the session to start', () =>
          ffmpegChildren(program.pid).find((child) => child.args.some((arg) => arg.endsWith('muxed_screen.mp4.part'))), 60_000);
        process.kill(program.pid, signal);
        await Promise.race([program.exited, sleep(30_000)]);
        assert.ok(processState(program.pid) === null || processState(program.pid) === 'Z', 'the program ended');
        // Ends at once: far less than the hour of sound it was making.
        await waitFor(`FFmpeg ${mix.pid} to end with the program`, () => ended(mix.pid), 20_000).catch((error) => {
          try {
            process.kill(mix.pid, 'SIGKILL');
          } catch {
            // ended meanwhile
          }
          throw error;
        });
      } finally {
        await program.stop();
        rmSync(dataHome, { recursive: true, force: true });
      }
    });
  }
  after(() => rmSync(home, { recursive: true, force: true }));
});

// Recordings cut short keep their video: the program and its screen encoder
// killed mid-recording (a power cut) leave a session the next start finishes;
// a disk that fills up during a recording (a small tmpfs of its own) stops the
// recording with a playable video; and the page says what happened each time.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statfsSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { invokeIn, sleep, startProgram, waitFor } from './harness.mjs';

const CONFIG = { source_id: 'display_0', system_audio: false, fps: 30, mic_device_id: null };

function videoSeconds(file) {
  const text = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file], { encoding: 'utf8' });
  return Number(text.trim());
}

// Decodes every frame; throws on a damaged stream.
function decodesWhole(file) {
  execFileSync('ffmpeg', ['-v', 'error', '-xerror', '-i', file, '-f', 'null', '-']);
  return true;
}

// Children of `pid` running `name`.
function childrenNamed(pid, name) {
  return readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((entry) => {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) === name && Number(fields[1]) === pid;
    } catch {
      return false;
    }
  }).map(Number);
}

const pageText = (page) => page.evaluate(() => document.body.innerText);

function userDirs(home) {
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  return { XDG_CONFIG_HOME: join(home, 'config') };
}

async function record(main, config, seconds) {
  const prepared = await invokeIn(main, 'prepare_recording', { config });
  assert.equal(prepared.ok, true, JSON.stringify(prepared));
  assert.equal((await invokeIn(main, 'start_recording', { config })).ok, true);
  await sleep(seconds * 1000);
  return prepared.value;
}

describe('a recording cut short', { timeout: 240_000 }, () => {
  const home = mkdtempSync(join(tmpdir(), 'tavlet-e2e-safety-'));
  let program;
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('by a power cut keeps all but about its last second, finished at the next start, which says so', async () => {
    const env = userDirs(home);
    program = await startProgram({ env });
    const session = await record(program.pages.main, CONFIG, 4);
    // The program and its screen encoder die at the same instant.
    const encoders = childrenNamed(program.pid, 'ffmpeg');
    assert.ok(encoders.length >= 1, 'the screen encoder runs');
    for (const pid of [...encoders, program.pid]) process.kill(pid, 'SIGKILL');
    await program.exited;
    await program.stop();
    assert.ok(existsSync(join(session, 'raw_screen.recording.mp4')));
    assert.ok(!existsSync(join(session, 'raw_screen.mp4')));

    program = await startProgram({ env });
    const video = join(session, 'raw_screen.mp4');
    await waitFor('the next start to finish the session', () => existsSync(video) && !existsSync(join(session, 'raw_screen.recording.mp4')), 30_000);
    const seconds = videoSeconds(video);
    assert.ok(seconds >= 2.5 && seconds <= 4.5, `${seconds} s of a 4 s recording were kept`);
    assert.ok(decodesWhole(video));
    await waitFor('the page to say the recording was recovered', async () => /was cut short[\s\S]*recovered/.test(await pageText(program.pages.main)), 30_000);
    await program.stop();
    program = null;
  });

  it('by a disk that fills up stops with a playable video, and the page says why', async (t) => {
    const storage = join(home, 'storage');
    mkdirSync(storage, { recursive: true });
    // A tmpfs of the program's own, in a mount namespace of its own (as the
    // root user, or as this user through a user namespace).
    const asRoot = process.getuid?.() === 0;
    const wrapper = ['unshare', '--mount', '--propagation', 'private', ...(asRoot ? [] : ['--map-root-user']), '--',
      'sh', '-c', 'mount -t tmpfs -o size=160m tavlet-test "$0" && exec "$1"', storage];
    try {
      execFileSync(wrapper[0], [...wrapper.slice(1, -4), 'sh', '-c', `mount -t tmpfs -o size=1m probe "${storage}"`]);
    } catch (error) {
      t.skip(`a tmpfs cannot be mounted here: ${error.message}`);
      return;
    }
    program = await startProgram({ env: { ...userDirs(home), QTWEBENGINE_DISABLE_SANDBOX: '1' }, wrapper });
    const main = program.pages.main;
    const seen = `/proc/${program.pid}/root${storage}`;  // the tmpfs, as the program sees it
    const freeBytes = () => { const s = statfsSync(seen); return s.bavail * s.bsize; };
    // Takes all but `leaveBytes` of the free space (all of it when 0: written until the disk refuses).
    const fill = (name, leaveBytes) => {
      if (leaveBytes === 0) {
        execFileSync('sh', ['-c', 'cat /dev/zero > "$0" 2>/dev/null || true', join(seen, name)]);
        return;
      }
      execFileSync('fallocate', ['-l', String(Math.max(0, freeBytes() - leaveBytes)), join(seen, name)]);
    };

    // Room runs low beside the recording: the program stops it while it can still finish it.
    const first = await record(main, { ...CONFIG, output_path: storage }, 2);
    fill('filler-1', 40 << 20);
    await waitFor('the page to say the disk is almost full', async () => /disk holding the recording is almost full/.test(await pageText(main)), 20_000);
    const firstVideo = join(`/proc/${program.pid}/root${first}`, 'raw_screen.mp4');
    await waitFor('the finished video', () => existsSync(firstVideo), 20_000);
    assert.ok(videoSeconds(firstVideo) >= 1.5, `${videoSeconds(firstVideo)} s kept`);
    assert.ok(decodesWhole(firstVideo));
    await waitFor('the recording to be over', async () => (await invokeIn(main, 'get_app_status', {})).value?.is_recording === false, 20_000);

    // The disk fills up at once: the encoder fails, the video up to its last whole second is kept.
    execFileSync('rm', ['-f', join(seen, 'filler-1')]);
    await main.evaluate(() => document.querySelectorAll('[data-sonner-toast] button').forEach((b) => b.click()));
    const second = await record(main, { ...CONFIG, output_path: storage }, 3);
    fill('filler-2', 0);
    await waitFor('the page to say the disk is full', async () => /disk holding the recording is full/.test(await pageText(main)), 30_000);
    const secondVideo = join(`/proc/${program.pid}/root${second}`, 'raw_screen.mp4');
    await waitFor('the video of the second recording', () => existsSync(secondVideo), 20_000);
    assert.ok(videoSeconds(secondVideo) >= 1.5, `${videoSeconds(secondVideo)} s kept`);
    assert.ok(decodesWhole(secondVideo));
  });
});

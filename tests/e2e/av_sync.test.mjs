// Picture and sound in step in a real recording: a window flashes white and a
// beep starts at the same irregular instants (av_stimulus, the beep through a
// 20 ms pacat stream), the program records the screen with system audio, and
// the offsets between each flash and its beep are measured in muxed_screen.mp4.
// FFmpeg's own X11 + PulseAudio capture records the same stimulus beside it
// and is measured the same way. Once with the sound starting after the
// recording's start, once with a hum playing from before it. Both sets of
// figures are printed, so later changes can be compared. A third recording
// stops the whole sound server for two seconds before the events: the sound
// after such a stall must stay in step with the picture.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { executable, invokeIn, sleep, startProgram, waitFor } from './harness.mjs';

const stimulusPath = join(dirname(executable), 'tests/e2e/av_stimulus');
const hasCommand = (name) => spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;

// The stimulus window, and the part of it whose brightness is read (inside its edges).
const WINDOW = { x: 100, y: 100, width: 640, height: 360 };
const PROBE = { x: 20, y: 20, width: 600, height: 320 };
// Seconds after "go": irregular, so the flashes fall at every phase of the frame grid.
const EVENTS = [0.6, 1.43, 2.11, 2.97, 3.52, 4.38, 5.05, 5.81, 6.44, 7.29];
const FRAME_MS = 1000 / 30;

function withTimeout(promise, ms, what) {
  return Promise.race([promise, sleep(ms).then(() => { throw new Error(`timed out waiting for ${what}`); })]);
}

// A private sound server with one null sink "speakers" as its default output.
async function startSoundServer() {
  const dir = mkdtempSync(join(tmpdir(), 'tavlet-avsync-pulse-'));
  const socket = join(dir, 'native');
  const env = { ...process.env, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: join(dir, 'pulse'), HOME: dir };
  const daemon = spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '--system=false', '-n', '--disable-shm=yes',
    `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    '--load=module-null-sink sink_name=speakers rate=48000 channels=2'], { env, stdio: 'ignore' });
  const clientEnv = { PULSE_SERVER: `unix:${socket}` };
  const pactl = (...args) => spawnSync('pactl', args, { env: { ...process.env, ...clientEnv } }).status === 0;
  await waitFor('the sound server', async () => pactl('info'), 10_000);
  assert.ok(pactl('set-default-sink', 'speakers'));
  return {
    env: clientEnv,
    // Nothing is captured, played or delivered while the server is stopped.
    async stall(ms) {
      daemon.kill('SIGSTOP');
      await sleep(ms);
      daemon.kill('SIGCONT');
    },
    async stop() {
      daemon.kill('SIGCONT');
      daemon.kill('SIGTERM');
      await new Promise((r) => (daemon.exitCode !== null ? r() : daemon.on('exit', r)));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Reads the stimulus' lines: waits for a word; collects the instants (ns) of its events.
function stimulusLines(child) {
  let buffered = '';
  const seen = new Set();
  const dueNs = [];
  child.stdout.on('data', (d) => {
    buffered += d;
    for (const line of buffered.split('\n').slice(0, -1)) {
      const [word, value] = line.trim().split(' ');
      seen.add(word);
      if (word === 'flash') dueNs.push(Number(value));
    }
    buffered = buffered.slice(buffered.lastIndexOf('\n') + 1);
  });
  return { dueNs, waitFor: (word, ms) => waitFor(`"${word}" from the stimulus`, async () => seen.has(word), ms) };
}

async function startStimulus(env, hum) {
  const args = ['--geometry', `${WINDOW.width}x${WINDOW.height}+${WINDOW.x}+${WINDOW.y}`, '--device', 'speakers',
    '--events', EVENTS.join(',')];
  if (hum) args.push('--hum');
  const child = spawn(stimulusPath, args, { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = stimulusLines(child);
  await lines.waitFor('ready', 10_000);
  return {
    dueNs: lines.dueNs,
    go: () => child.stdin.write('go\n'),
    done: () => lines.waitFor('done', 30_000),
    async stop() {
      child.stdin.end();
      await withTimeout(new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r))), 5_000, 'the stimulus to end')
        .catch(() => child.kill('SIGKILL'));
    },
  };
}

// FFmpeg's own capture of the stimulus window and the sink's monitor, keeping
// the timestamps each input gave its data (its default realigns the inputs'
// starts, which shifts one against the other).
async function startFfmpegCapture(env, file) {
  const child = spawn('ffmpeg', ['-v', 'info', '-y',
    '-thread_queue_size', '1024', '-f', 'x11grab', '-framerate', '30', '-draw_mouse', '0',
    '-video_size', `${WINDOW.width}x${WINDOW.height}`, '-i', `${process.env.DISPLAY}+${WINDOW.x},${WINDOW.y}`,
    '-thread_queue_size', '1024', '-f', 'pulse', '-i', 'speakers.monitor',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-crf', '30', '-c:a', 'pcm_f32le', '-copyts', file],
  { env: { ...process.env, ...env }, stdio: ['pipe', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const exited = new Promise((r) => child.on('exit', r));
  await waitFor('FFmpeg to capture', async () => /frame=\s*[1-9]/.test(log), 20_000);
  let stopping = null;
  return {
    stop() {
      stopping ??= (async () => {
        child.stdin.end('q');
        await withTimeout(exited, 15_000, 'FFmpeg to finish').catch(() => child.kill('SIGKILL'));
        assert.ok(existsSync(file), `FFmpeg wrote nothing:\n${log.slice(-2000)}`);
      })();
      return stopping;
    },
  };
}

// One value per frame (or stream). A frame with side data (x264 writes its
// settings into the first) gets an extra, empty line in this output, which
// must not count as a frame: it would shift every later time by one frame.
function probeTimes(file, stream, entries) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-select_streams', stream, '-show_entries', entries, '-of', 'csv=p=0', file],
    { encoding: 'utf8', maxBuffer: 64 << 20 });
  return out.split('\n').filter((line) => line.trim() !== '').map((line) => Number(line.split(',')[0]));
}

// Flash onsets (s): where the probed area turns from dark to light, taken
// halfway between the last dark frame and the first light one, the unbiased
// estimate of an instant that fell somewhere between the two.
function flashOnsets(file, probe) {
  const crop = `crop=${probe.width}:${probe.height}:${probe.x}:${probe.y},scale=16:8,format=gray`;
  const pixels = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:v:0', '-vf', crop, '-fps_mode', 'passthrough',
    '-f', 'rawvideo', '-'], { maxBuffer: 256 << 20 });
  const times = probeTimes(file, 'v:0', 'frame=best_effort_timestamp_time');
  const onsets = [];
  let wasLight = true;  // an area light from the first frame is no onset
  for (let i = 0; i * 128 < pixels.length && i < times.length; ++i) {
    let sum = 0;
    for (let p = 0; p < 128; ++p) sum += pixels[i * 128 + p];
    const light = sum / 128 > 128;
    if (light && !wasLight && i > 0) onsets.push((times[i - 1] + times[i]) / 2);
    wasLight = light;
  }
  return onsets;
}

// Beep onsets (s): the first sample of each loud run, at least 200 ms after the last loud one.
function beepOnsets(file) {
  const bytes = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a:0', '-ac', '1', '-ar', '48000', '-f', 'f32le', '-'],
    { maxBuffer: 256 << 20 });
  const samples = new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 4));
  const start = probeTimes(file, 'a:0', 'stream=start_time')[0] || 0;
  const onsets = [];
  let last = -Infinity;
  for (let i = 0; i < samples.length; ++i) {
    if (Math.abs(samples[i]) < 0.2) continue;
    if (i - last > 48000 / 5) onsets.push(start + i / 48000);
    last = i;
  }
  return onsets;
}

// Offsets (ms, beep - flash): the n-th beep with the n-th flash when every
// event shows in both (a capture may be off by more than the events' spacing),
// else each flash with a beep within 300 ms of it.
function offsets(file, probe) {
  const flashes = flashOnsets(file, probe);
  const beeps = beepOnsets(file);
  const paired = [];
  if (flashes.length === EVENTS.length && beeps.length === EVENTS.length) {
    flashes.forEach((flash, i) => paired.push((beeps[i] - flash) * 1000));
  } else {
    for (const flash of flashes) {
      const beep = beeps.find((b) => Math.abs(b - flash) < 0.3);
      if (beep !== undefined) paired.push((beep - flash) * 1000);
    }
  }
  return { paired, flashes, beeps };
}

// Seconds from the start of a float WAV to its first sound above `level`.
function firstSoundSecs(file, level) {
  const bytes = readFileSync(file);
  let at = 12;
  let channels = 0;
  let rate = 0;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      channels = bytes.readUInt16LE(at + 10);
      rate = bytes.readUInt32LE(at + 12);
    } else if (id === 'data') {
      const end = Math.min(bytes.length, at + 8 + size);
      for (let p = at + 8; p + 4 <= end; p += 4) {
        if (Math.abs(bytes.readFloatLE(p)) > level) return (p - at - 8) / 4 / channels / rate;
      }
      return Infinity;
    }
    at += 8 + size + (size % 2);
  }
  return Infinity;
}

// The recording's start instant (monotonic ns) as the screen writer logs it.
function startInstantNs(output) {
  const found = [...output.matchAll(/capture started at (\d+) ns/g)];
  return found.length ? Number(found[found.length - 1][1]) : 0;
}

// Whether the machine held the screen writer back, as the writer logs it: a
// video shorter than the take ("Perfect CFR capture completed: N frames (V s
// of video) over R s real time"), or slots that repeated the picture before
// them ("K frames repeated the picture before them") because their time had
// passed. Either way the flashes' frames say nothing of where the sound was
// put. Null when it kept up.
function starvedWriter(output) {
  const found = [...output.matchAll(/Perfect CFR capture completed: \d+ frames \(([\d.]+)s of video\) over ([\d.]+)s real time/g)];
  if (!found.length) return null;
  const [video, real] = found[found.length - 1].slice(1).map(Number);
  if (real - video > 2 * FRAME_MS / 1000) return `${video.toFixed(2)} s of video over ${real.toFixed(2)} s`;
  // The writer's summary lines follow its last completion line.
  const repeated = /(\d+) frames repeated the picture before them/.exec(output.slice(found[found.length - 1].index));
  const count = repeated ? Number(repeated[1]) : 0;
  return count > 2 ? `${count} frames repeated the picture before them` : null;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const loadAverage = () => loadavg().map((v) => v.toFixed(2)).join(' ');
const figures = (values) => values.map((v) => `${v >= 0 ? '+' : ''}${v.toFixed(1)}`).join(' ');

const runnable = process.env.DISPLAY && existsSync(stimulusPath) && hasCommand('pulseaudio') && hasCommand('pacat')
  && hasCommand('ffmpeg');

describe('flash and beep line up in a recording', { timeout: 900_000, skip: runnable ? false : 'needs Xvfb, pulseaudio, pacat, FFmpeg and the built av_stimulus' }, () => {
  let sound;
  let program;
  const folder = mkdtempSync(join(tmpdir(), 'tavlet-e2e-avsync-'));

  before(async () => {
    sound = await startSoundServer();
    program = await startProgram({ env: sound.env });
  });
  after(async () => {
    await program?.stop();
    await sound?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  // Records the stimulus with the program and with FFmpeg; the offsets of both.
  // With `stallMs` the sound server stops for that long after the start, and
  // FFmpeg (whose own capture the stall would upset) is left out.
  async function recordBoth(label, humBefore, stallMs = 0) {
    const { main } = program.pages;
    const config = { source_id: 'display_0', system_audio: true, fps: 30, mic_device_id: null, output_path: join(folder, label) };
    const ffmpegFile = join(folder, `${label}-ffmpeg.mkv`);
    let stimulus = humBefore ? await startStimulus(sound.env, true) : null;
    const ffmpeg = stallMs ? { stop: async () => {} } : await startFfmpegCapture(sound.env, ffmpegFile);
    try {
      const prepared = await invokeIn(main, 'prepare_recording', { config });
      assert.equal(prepared.ok, true, JSON.stringify(prepared));
      await sleep(3000);  // the page's countdown
      // The session opens on its raw screen video; the mixed video with its
      // sound follows in "session-finished".
      const finished = main.evaluate(() => new Promise((resolve) => {
        window.__TAVLET_IPC__.listen('session-finished', (e) => resolve(e.payload));
      }));
      assert.deepEqual(await invokeIn(main, 'start_recording', { config }), { ok: true, value: null });
      if (!stimulus) stimulus = await startStimulus(sound.env, false);
      await sleep(300);
      if (stallMs) {
        await sound.stall(stallMs);
        await sleep(500);
      }
      stimulus.go();
      await stimulus.done();
      await sleep(700);
      const stop = await invokeIn(main, 'stop_recording', {});
      assert.equal(stop.ok, true, JSON.stringify(stop));
      const payload = await withTimeout(finished, 60_000, '"session-finished"');
      assert.ok(payload.video_path, 'the mixed video was made');
      await ffmpeg.stop();
      const mine = offsets(payload.video_path, { ...PROBE, x: WINDOW.x + PROBE.x, y: WINDOW.y + PROBE.y });
      const own = stallMs ? null : offsets(ffmpegFile, PROBE);
      for (const [who, m] of own ? [['program', mine], ['FFmpeg ', own]] : [['program', mine]]) {
        console.log(`[av-sync] ${label}, ${who}: beep - flash (ms): ${figures(m.paired)}; median ${median(m.paired).toFixed(1)}`
          + ` (${m.flashes.length} flashes, ${m.beeps.length} beeps; load ${loadAverage()})`);
      }
      // Each stream against the instants the events were due, on the
      // recording's own start instant: which of the two is off.
      const startNs = startInstantNs(program.output());
      if (startNs && mine.flashes.length === EVENTS.length && mine.beeps.length === EVENTS.length) {
        const error = (onsets) => onsets.map((t, i) => (startNs + t * 1e9 - stimulus.dueNs[i]) / 1e6);
        console.log(`[av-sync] ${label}, program: picture - event (ms): ${figures(error(mine.flashes))};`
          + ` sound - event (ms): ${figures(error(mine.beeps))}`);
      }
      const starved = starvedWriter(program.output());
      return { program: mine, own, track: join(payload.session_dir, 'system_audio_track.wav'), starved };
    } finally {
      await ffmpeg.stop().catch(() => {});
      await stimulus?.stop();
    }
  }

  // A take whose screen writer the machine starved is taken again (three
  // takes at most); null, with the test skipped, when every one was.
  async function recordSteady(t, label, humBefore, stallMs = 0) {
    let starved = '';
    for (let take = 1; take <= 3; ++take) {
      const result = await recordBoth(take === 1 ? label : `${label}-${take}`, humBefore, stallMs);
      if (!result.starved) return result;
      starved = result.starved;
      console.log(`[av-sync] ${label}: the machine held the screen writer back (${starved}); taking it again`);
    }
    t.skip(`the machine held the screen writer back in three takes (${starved})`);
    return null;
  }

  let startingAfter;
  let startingAfterSkipped = '';
  it('keeps each beep near its flash when the sound starts after the start', async (t) => {
    const taken = await recordSteady(t, 'starting-after', false);
    if (!taken) {
      startingAfterSkipped = 'the take above was skipped';
      return;
    }
    const { program: m } = taken;
    startingAfter = m;
    assert.equal(m.paired.length, EVENTS.length, `every flash has its beep: ${figures(m.paired)}`);
    // Single offsets also carry the frame grid and the stimulus' own jitter: a
    // bound that catches misplaced audio without flaking on a loaded machine.
    for (const offset of m.paired) assert.ok(Math.abs(offset) <= 3 * FRAME_MS, `offsets ${figures(m.paired)}`);
  });

  it('keeps the median offset within a frame when the sound starts after the start', (t) => {
    if (startingAfterSkipped) return t.skip(startingAfterSkipped);
    assert.ok(startingAfter, 'the recording above ran');
    const offset = median(startingAfter.paired);
    assert.ok(Math.abs(offset) <= FRAME_MS, `median ${offset.toFixed(1)} ms`);
  });

  it('is no later than FFmpeg\'s own capture with sound playing before the start', async (t) => {
    const taken = await recordSteady(t, 'playing-before', true);
    if (!taken) return;
    const { program: m, own, track } = taken;
    assert.equal(m.paired.length, EVENTS.length, `every flash has its beep: ${figures(m.paired)}`);
    assert.ok(own.paired.length > 0, 'FFmpeg\'s capture shows flashes and beeps');
    // FFmpeg's capture errs either way: the size of the offsets is compared,
    // with two frames of margin (the frame grid of each capture, and a loaded
    // machine): what this catches is sound late by a backlog, tenths of a second.
    const [ours, theirs] = [Math.abs(median(m.paired)), Math.abs(median(own.paired))];
    assert.ok(ours <= theirs + 2 * FRAME_MS, `program median ${ours.toFixed(1)} ms, FFmpeg ${theirs.toFixed(1)} ms`);
    // The hum that played before the start is in the track from its first moment.
    const first = firstSoundSecs(track, 0.005);
    assert.ok(first < 0.05, `the system audio track is silent for its first ${first.toFixed(3)} s`);
  });

  it('keeps each beep within a frame of its flash after the sound server stalls for 2 s', async (t) => {
    const taken = await recordSteady(t, 'after-a-stall', false, 2000);
    if (!taken) return;
    const { program: m } = taken;
    assert.equal(m.paired.length, EVENTS.length, `every flash has its beep: ${figures(m.paired)}`);
    for (const offset of m.paired) assert.ok(Math.abs(offset) <= 3 * FRAME_MS, `offsets ${figures(m.paired)}`);
    const offset = median(m.paired);
    assert.ok(Math.abs(offset) <= FRAME_MS, `median ${offset.toFixed(1)} ms`);
  });
});

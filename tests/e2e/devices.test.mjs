// What the recording setup lists (displays, microphones) and the microphone a
// recording takes, by the name the setup showed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

const toneName = 'E2E Tone Microphone';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Root mean square of a 32-bit float WAV track (68-byte extensible header).
function trackLevel(path) {
  const bytes = readFileSync(path);
  const samples = new Float32Array(bytes.buffer.slice(bytes.byteOffset + 68, bytes.byteOffset + bytes.length));
  assert.ok(samples.length > 0, `${path} holds no samples`);
  let sum = 0;
  for (const v of samples) sum += v * v;
  return Math.sqrt(sum / samples.length);
}

function defaultSourceName() {
  const id = execFileSync('pactl', ['get-default-source']).toString().trim();
  const listing = execFileSync('pactl', ['list', 'sources']).toString();
  const block = listing.split(/\n(?=Source #)/).find((b) => b.includes(`Name: ${id}\n`));
  return block.match(/Description: (.*)/)[1];
}

describe('devices of the recording setup', () => {
  let program;
  let toneModule;
  const folder = mkdtempSync(join(tmpdir(), 'tavlet-e2e-rec-'));

  before(async () => {
    toneModule = execFileSync('pactl', ['load-module', 'module-sine-source', 'source_name=e2e_tone', 'frequency=440',
      `source_properties="device.description='${toneName}'"`]).toString().trim();
    program = await startProgram();
  });
  after(async () => {
    await program?.stop();
    if (toneModule) execFileSync('pactl', ['unload-module', toneModule]);
    rmSync(folder, { recursive: true, force: true });
  });

  it('lists the display first with its size', async () => {
    const answer = await invokeIn(program.pages.main, 'get_capture_sources', {});
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.deepEqual(answer.value[0], { id: 'display_0', name: answer.value[0].name, source_type: 'display', width: 1920, height: 1080 });
  });

  it('lists the microphones by name', async () => {
    const answer = await invokeIn(program.pages.main, 'get_audio_input_devices', {});
    assert.equal(answer.ok, true, JSON.stringify(answer));
    const names = answer.value.map((d) => d.name);
    assert.ok(names.includes(toneName), names.join(', '));
    assert.ok(names.includes(defaultSourceName()), names.join(', '));
    assert.deepEqual(answer.value.filter((d) => d.is_default).map((d) => d.name), [defaultSourceName()]);
  });

  // Prepares, records a second and stops; answers the session folder once its track is final.
  async function recordWith(micName) {
    const config = { source_id: 'display_0', system_audio: false, fps: 30, mic_device_id: micName, output_path: folder };
    let prepared;
    for (let i = 0; i < 100; i += 1) {  // the last recording may still be finishing
      prepared = await invokeIn(program.pages.main, 'prepare_recording', { config });
      if (prepared.ok || prepared.error !== 'The last recording is still being finished') break;
      await sleep(200);
    }
    assert.equal(prepared.ok, true, JSON.stringify(prepared));
    await sleep(500);
    assert.deepEqual(await invokeIn(program.pages.main, 'start_recording', { config }), { ok: true, value: null });
    await sleep(1500);
    const stopped = await invokeIn(program.pages.main, 'stop_recording', {});
    assert.equal(stopped.ok, true, JSON.stringify(stopped));
    const track = join(prepared.value, 'mic_track.wav');
    for (let i = 0; i < 50 && !(existsSync(track) && statSync(track).size > 68 + 4 * 48000); i += 1) await sleep(200);
    await sleep(500);
    return track;
  }

  it('records the microphone named in the recording settings', async () => {
    const tone = trackLevel(await recordWith(toneName));
    const quiet = trackLevel(await recordWith(defaultSourceName()));
    assert.ok(tone > 0.01, `the tone microphone's level is ${tone}`);
    assert.ok(quiet < tone / 10, `the default microphone's level ${quiet} is not below the tone's ${tone}`);
  });
});

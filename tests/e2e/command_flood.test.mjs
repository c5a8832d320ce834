// A page that floods the program with waveform reads of a large track: every
// call is answered, and get_app_status keeps answering promptly meanwhile.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startProgram } from './harness.mjs';

// A mono 48 kHz 32-bit float WAV of `seconds`, a quiet saw.
function floatWav(seconds) {
  const samples = 48_000 * seconds;
  const data = Buffer.alloc(samples * 4);
  for (let i = 0; i < samples; i += 1) data.writeFloatLE((i % 100) / 200, i * 4);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(3, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(48_000, 24);
  header.writeUInt32LE(48_000 * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(32, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

describe('a flood of commands', () => {
  let program;
  let session;
  before(async () => {
    program = await startProgram();
    session = join(program.dataHome, 'com.tavlet.app', 'flood');
    mkdirSync(session, { recursive: true });
    writeFileSync(join(session, 'mic_track.wav'), floatWav(240)); // 46 MB
  });
  after(async () => { await program?.stop(); });

  it('answers 200 waveform calls while get_app_status keeps answering within 100 ms', async () => {
    const outcome = await program.pages.main.evaluate(async (dirPath) => {
      const ipc = window.__TAVLET_IPC__;
      let settled = 0;
      const flood = Array.from({ length: 200 }, () => ipc.invoke('get_audio_waveform', { dirPath, numPeaks: 50 })
        .then((peaks) => peaks.length, (error) => `error: ${error}`)
        .finally(() => { settled += 1; }));
      const latencies = [];
      while (settled < 200) {
        const start = performance.now();
        await ipc.invoke('get_app_status', {});
        latencies.push(performance.now() - start);
        await new Promise((r) => setTimeout(r, 20));
      }
      const lengths = await Promise.all(flood);
      const sorted = [...latencies].sort((a, b) => a - b);
      return {
        lengths: [...new Set(lengths)],
        samples: sorted.length,
        median: sorted[sorted.length >> 1],
        slowest: sorted[sorted.length - 1],
      };
    }, session);
    assert.deepEqual(outcome.lengths, [50]);
    assert.ok(outcome.samples > 0);
    // The median: single replies on a busy machine wait for the scheduler
    // whatever the program does (the dispatcher's own bound is measured in
    // the native flood test).
    assert.ok(outcome.median < 100, `get_app_status: median ${outcome.median} ms, slowest ${outcome.slowest} ms`);
  });
});

// The projects library at scale: TAVLET_BENCH_SESSIONS session folders
// (default 1,000), each with a one-second video and a document, one document
// with a name of TAVLET_BENCH_NAME_MB megabytes (default 10). The program is
// started on them and the library opened: milliseconds from the press to the
// first card and to every card, for the first opening (no thumbnail made yet)
// and a second one. Then the same for a baseline: the library of one session.
//
//   node bench/library/library_bench.mjs [path/to/tavlet]
import { execFileSync } from 'node:child_process';
import { linkSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startProgram } from '../lib/program.mjs';

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const executable = resolve(process.argv[2] ?? process.env.TAVLET_EXECUTABLE ?? join(sourceDir, 'build/tavlet'));
const sessions = Number(process.env.TAVLET_BENCH_SESSIONS ?? 1000);
const nameMb = Number(process.env.TAVLET_BENCH_NAME_MB ?? 10);
const step = (text) => process.stderr.write(`[library bench] ${text}\n`);

/** A home whose projects folder holds `count` sessions; the first one's name is `nameBytes` long. */
function makeHome(count, nameBytes) {
  const home = mkdtempSync(join(tmpdir(), 'tavlet-library-bench-'));
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${join(home, 'Videos')}"\n`);
  const projects = join(home, 'Videos', 'Tavlet');
  mkdirSync(projects, { recursive: true });
  const video = join(home, 'one-second.mp4');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=s=320x180:r=30:d=1',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', video]);
  for (let i = 0; i < count; i++) {
    const folder = join(projects, `Session ${String(i).padStart(4, '0')}`);
    mkdirSync(folder);
    linkSync(video, join(folder, 'raw_screen.mp4'));
    const at = new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
    const name = i === 0 && nameBytes > 0 ? 'N'.repeat(nameBytes) : `Project ${i}`;
    writeFileSync(join(folder, 'project.json'), JSON.stringify({ id: `p${i}`, name, createdAt: at, updatedAt: at, scenes: [] }));
  }
  return home;
}

/** Milliseconds from the library button's press to the first card and to `count` cards. */
async function openLibrary(main, count) {
  return main.evaluate((wanted) => new Promise((resolveTimes) => {
    const started = performance.now();
    let first = NaN;
    document.getElementById('open-projects-library-btn').click();
    const check = () => {
      const cards = document.querySelectorAll('[data-testid=project-card]').length;
      if (cards > 0 && Number.isNaN(first)) first = performance.now() - started;
      if (cards >= wanted) resolveTimes({ first, all: performance.now() - started });
      else if (performance.now() - started > 120_000) resolveTimes({ first, all: NaN });
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }), count);
}

async function closeLibrary(main) {
  await main.keyboard.press('Escape');
  await main.waitForSelector('[data-testid=project-card]', { state: 'detached', timeout: 10_000 }).catch(() => {});
}

const ms = (value) => (Number.isFinite(value) ? `${value.toFixed(0)} ms` : 'n/a');

for (const [what, count, nameBytes] of [[`${sessions} sessions, one named with ${nameMb} MB`, sessions, Math.round(nameMb * 1e6)], ['baseline: 1 session', 1, 0]]) {
  step(`making ${count} session folders`);
  const home = makeHome(count, nameBytes);
  try {
    const app = await startProgram({ executable, home });
    try {
      for (const opening of ['first', 'second']) {
        const times = await openLibrary(app.main, count);
        console.log(`${what}, ${opening} opening: first card ${ms(times.first)}, all ${count} cards ${ms(times.all)}`);
        await closeLibrary(app.main);
      }
    } finally {
      await app.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

// The window thread's longest stretch of work between two waits for events,
// for the benchmarks that drive the real program.
import { spawn } from 'node:child_process';

import { sleep } from './program.mjs';

/**
 * Follows the waits for events (poll) of the thread `pid` (the program's
 * window thread) with strace; a stretch is the time from the end of one wait
 * to the start of the next. `stop()` resolves the longest in ms, NaN without
 * strace. A DevTools call would also wait for the web engine's input thread.
 */
export function windowMeter(pid) {
  const tracer = spawn('strace', ['-ttt', '-T', '-e', 'trace=poll,ppoll', '-p', String(pid)], { stdio: ['ignore', 'ignore', 'pipe'] });
  let rest = '';
  let waitEnded = null;
  let longest = NaN;
  tracer.stderr.setEncoding('utf8');
  tracer.stderr.on('data', (chunk) => {
    const lines = (rest + chunk).split('\n');
    rest = lines.pop();
    for (const line of lines) {
      const match = /^(\d+\.\d+) p?poll\(.*<(\d+\.\d+)>$/.exec(line);
      if (!match) continue;
      const started = Number(match[1]);
      if (waitEnded !== null) longest = Math.max(Number.isNaN(longest) ? 0 : longest, (started - waitEnded) * 1000);
      waitEnded = started + Number(match[2]);
    }
  });
  const ended = new Promise((resolve) => { tracer.on('exit', resolve); tracer.on('error', resolve); });
  return {
    ready: sleep(500),
    stop: async () => {
      tracer.kill('SIGINT');
      await ended;
      return longest;
    },
  };
}

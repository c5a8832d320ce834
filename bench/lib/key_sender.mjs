// Keys sent to the X display as a user presses them: through one xdotool
// started and connected beforehand. Started per key, xdotool's own start (a
// process, an X connection, the keyboard map) came before the key reached the
// display, 70-90 ms at load 15, and a figure timed from the send counted it.
import { spawn } from 'node:child_process';

/**
 * A connected xdotool reading commands from its input; resolves once it has
 * answered a first command, so that `press` only writes a line.
 */
export async function keySender() {
  const tool = spawn('xdotool', ['-'], { stdio: ['pipe', 'pipe', 'ignore'] });
  const failed = new Promise((_, reject) => {
    tool.once('error', reject);
    tool.once('exit', (code) => reject(new Error(`xdotool ended (${code}) before it was ready`)));
  });
  const answered = new Promise((resolve) => tool.stdout.once('data', resolve));
  tool.stdin.write('getmouselocation\n');
  await Promise.race([answered, failed]);
  failed.catch(() => undefined);
  tool.stdout.resume();
  return {
    /** Sends `key` (an xdotool key name); the time it was handed over, in ms since the epoch. */
    press(key) {
      const at = Date.now();
      tool.stdin.write(`key ${key}\n`);
      return at;
    },
    close() {
      tool.stdin.end();
      tool.kill();
    },
  };
}

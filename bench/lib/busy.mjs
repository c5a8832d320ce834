// Other programs' load on the cores a bench runs on: CPU-bound loops, so that
// a figure can be taken quiet and loaded, round by round.
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';

/** The CPUs of a taskset list ("6,7", "4-7"); every CPU of the machine when it is empty. */
export function cpuList(cpus = '') {
  if (!cpus) return Array.from({ length: availableParallelism() }, (_, i) => String(i));
  return cpus.split(',').flatMap((part) => {
    const [from, to] = part.split('-').map(Number);
    return Array.from({ length: (to ?? from) - from + 1 }, (_, i) => String(from + i));
  });
}

/**
 * `perCpu` CPU-bound loops on each CPU of `cpus` (a taskset list; every CPU
 * when empty); returns their stop. Each loop also ends once this process is
 * gone: a bench ended by a signal left its loops burning the cores of every
 * measurement after it.
 */
export function busyLoops(perCpu, cpus = '') {
  const script = `while kill -0 ${process.pid} 2>/dev/null; do :; done`;
  const loops = cpuList(cpus).flatMap((cpu) => Array.from({ length: perCpu }, () =>
    spawn('taskset', ['-c', cpu, 'sh', '-c', script], { stdio: 'ignore' })));
  return () => loops.forEach((loop) => loop.kill('SIGKILL'));
}

/** Busy levels from a list such as "0,2" (loops per CPU; 0 is quiet). */
export const busyLevels = (text) => text.split(',').filter((n) => n.trim() !== '').map(Number).filter((n) => Number.isInteger(n) && n >= 0);

/** How a busy level reads beside its figures. */
export const busyText = (perCpu) => (perCpu === 0 ? 'quiet' : `${perCpu} busy loop${perCpu === 1 ? '' : 's'} per CPU`);

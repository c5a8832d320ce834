// A headless Wayland desktop (scripts/lib/wayland_env.sh) for the end-to-end
// tests: sway with XWayland, PipeWire, WirePlumber and a session bus of its
// own, run as an unprivileged user when the tests run as root. Programs
// started inside it run as that user, so what they read and write must be
// reachable by it.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, chownSync, copyFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const script = resolve(dirname(fileURLToPath(import.meta.url)), '../../scripts/lib/wayland_env.sh');

/** Reads the serving script's KEY=VALUE lines up to READY; rejects with its output when it ends first. */
function readDescription(child) {
  return new Promise((resolveDescription, reject) => {
    let text = '';
    let errors = '';
    child.stderr.on('data', (d) => { errors += d; });
    child.stdout.on('data', (d) => {
      text += d;
      if (!/^READY$/m.test(text)) return;
      const description = {};
      for (const line of text.split('\n')) {
        const at = line.indexOf('=');
        if (at > 0) description[line.slice(0, at)] = line.slice(at + 1);
      }
      resolveDescription(description);
    });
    child.on('exit', (code) => reject(new Error(`the Wayland desktop did not start (exit ${code}):\n${errors}`)));
  });
}

/**
 * Starts the desktop. Returns { env, asUser, uid, display, xDisplay, folder(name), reachable(path),
 * run(file, args, options), service(name, file, args), screenshot(), stop() }.
 */
export async function startWaylandDesktop() {
  const child = spawn('bash', [script, 'serve'], { stdio: ['pipe', 'pipe', 'pipe'] });
  const exited = new Promise((r) => child.on('exit', r));
  const d = await readDescription(child);
  const uid = Number(d.TAVLET_DESKTOP_UID);
  const base = d.TAVLET_WAYLAND_BASE;
  const env = {
    PATH: '/usr/local/bin:/usr/bin:/bin',
    HOME: join(base, 'home'),
    XDG_RUNTIME_DIR: d.TAVLET_WAYLAND_RUNTIME,
    XDG_CONFIG_HOME: join(base, 'home', '.config'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${d.TAVLET_WAYLAND_RUNTIME}/bus`,
    XDG_CURRENT_DESKTOP: 'sway',
    XDG_SESSION_TYPE: 'wayland',
    WAYLAND_DISPLAY: d.TAVLET_WAYLAND_DISPLAY,
    DISPLAY: d.TAVLET_WAYLAND_X_DISPLAY,
    SWAYSOCK: d.TAVLET_WAYLAND_SWAYSOCK,
    LANG: 'C.UTF-8',
  };
  const asUser = process.getuid() === 0 ? ['setpriv', `--reuid=${uid}`, `--regid=${uid}`, '--clear-groups'] : [];
  const services = [];

  const desktop = {
    env,
    asUser,
    uid,
    base,
    display: env.WAYLAND_DISPLAY,
    xDisplay: env.DISPLAY,
    /** A fresh folder inside the desktop's own, owned by its user; removed with the desktop. */
    folder(name) {
      const made = mkdtempSync(join(base, `${name}-`));
      chownSync(made, uid, uid);
      return made;
    },
    /**
     * A home for the program inside the desktop, as userFolders() makes one:
     * its Videos folder is where recordings land; `env` points the program at it.
     */
    userFolders() {
      const home = desktop.folder('home');
      const videos = join(home, 'Videos');
      const config = join(home, 'config');
      mkdirSync(videos);
      mkdirSync(config);
      writeFileSync(join(config, 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
      for (const path of [videos, config, join(config, 'user-dirs.dirs')]) chownSync(path, uid, uid);
      return { home, videos, env: { HOME: home, XDG_CONFIG_HOME: config } };
    },
    /**
     * `path` itself when the desktop's user can run it, else a copy in the
     * desktop's folder: a clone may sit in a folder only root can enter.
     */
    reachable(path) {
      try {
        execFileSync(...runArgs('test', ['-x', path]));
        return path;
      } catch {
        const bin = join(base, 'bin');
        mkdirSync(bin, { recursive: true });
        chmodSync(bin, 0o755);
        const copy = join(bin, basename(path));
        copyFileSync(path, copy);
        chmodSync(copy, 0o755);
        return copy;
      }
    },
    /** Runs a program inside the desktop and returns its standard output (a Buffer unless `encoding`). */
    run(file, args = [], options = {}) {
      return execFileSync(...runArgs(file, args), { ...options, env: { ...env, ...options.env } });
    },
    /** Starts a long-running program inside the desktop; it is ended by stop(). */
    service(file, args = [], extraEnv = {}) {
      const [command, argv] = runArgs(file, args);
      const started = spawn(command, argv, { env: { ...env, ...extraEnv }, stdio: ['ignore', 'pipe', 'pipe'] });
      let output = '';
      started.stdout.on('data', (chunk) => { output += chunk; });
      started.stderr.on('data', (chunk) => { output += chunk; });
      const entry = { child: started, exited: new Promise((r) => started.on('exit', r)), output: () => output };
      services.push(entry);
      return entry;
    },
    /** The whole output as a PNG (grim). */
    screenshot() {
      return desktop.run('grim', ['-t', 'png', '-']);
    },
    /** sway's tree of windows. */
    tree() {
      return JSON.parse(desktop.run('swaymsg', ['-r', '-t', 'get_tree'], { encoding: 'utf8' }));
    },
    async stop() {
      for (const { child: started, exited: ended } of services.reverse()) {
        if (started.exitCode === null && started.signalCode === null) started.kill('SIGTERM');
        await ended;
      }
      child.stdin.end();
      await exited;
    },
  };

  function runArgs(file, args) {
    const argv = [...asUser, file, ...args];
    return [argv[0], argv.slice(1)];
  }
  return desktop;
}

/** The X11 windows sway shows, by title: { name: {x, y, width, height, focused} }. */
export function swayWindows(tree) {
  const found = {};
  const walk = (node) => {
    if (node.name && (node.window || node.shell)) {
      found[node.name] = { ...node.rect, focused: node.focused, shell: node.shell };
    }
    for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) walk(child);
  };
  walk(tree);
  return found;
}

/** The PNG's size and the RGB of its pixel at (x, y), decoded with ffmpeg. */
export function pngPixel(png, x, y) {
  const rgb = execFileSync('ffmpeg', ['-v', 'error', '-i', 'pipe:0', '-vf', `crop=1:1:${x}:${y}`,
    '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1'], { input: png });
  return [...rgb];
}

// Hour-long sessions as the program records them, made with FFmpeg: a 1080p30
// screen video of low complexity, a microphone track (mono, 32-bit float,
// 48 kHz) that speaks 9 s and pauses 3 s, a system-audio track (stereo) that
// plays under the voice, pointer moves at 60 Hz with clicks and key presses
// in the tracking file format the program writes, and the capture manifest.
// Made once per length into a cache folder, linked from there.
import { execFileSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, openSync, renameSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';

const ffmpeg = (args) => execFileSync('ffmpeg', ['-v', 'error', '-y', ...args], { stdio: ['ignore', 'ignore', 'inherit'] });

/** The microphone speaks 9 s of every 12, so an hour holds 300 pauses Trim Silence can cut. */
export const SPEAK_SECONDS = 9;
export const CYCLE_SECONDS = 12;

/** One minute of screen, repeated (a stream copy) to the length: an hour is not encoded frame by frame. */
function makeScreen(folder, minutes) {
  const minute = join(folder, 'minute.mp4');
  ffmpeg(['-f', 'lavfi', '-i', 'color=c=0x1e293b:s=1920x1080:r=30:d=60',
    '-vf', "drawbox=x='mod(t*37\\,1700)':y=480:w=160:h=90:color=0x38bdf8@1:t=fill",
    '-c:v', 'libx264', '-preset', 'ultrafast', '-crf', '30', '-g', '300', '-pix_fmt', 'yuv420p', minute]);
  const list = join(folder, 'minutes.txt');
  writeFileSync(list, Array.from({ length: minutes }, () => `file '${minute}'\n`).join(''));
  ffmpeg(['-f', 'concat', '-safe', '0', '-i', list, '-c', 'copy', join(folder, 'raw_screen.mp4')]);
  rmSync(minute);
  rmSync(list);
}

function makeTracks(folder, minutes) {
  const seconds = minutes * 60;
  const voice = `if(lt(mod(t\\,${CYCLE_SECONDS})\\,${SPEAK_SECONDS})\\,0.3*sin(2*PI*180*t)*(0.6+0.4*sin(2*PI*3*t))\\,0)`;
  ffmpeg(['-f', 'lavfi', '-i', `aevalsrc=${voice}:s=48000:d=${seconds}`, '-c:a', 'pcm_f32le', join(folder, 'mic_track.wav')]);
  // Music under the first 5 s of each cycle only: the pauses stay silent in the mix too.
  const music = `if(lt(mod(t\\,${CYCLE_SECONDS})\\,5)\\,0.08*sin(2*PI*660*t)\\,0)`;
  ffmpeg(['-f', 'lavfi', '-i', `aevalsrc=${music}|${music}:s=48000:d=${seconds}`, '-c:a', 'pcm_f32le',
    join(folder, 'system_audio_track.wav')]);
}

const float = (v) => {
  const text = String(Number(Math.fround(v).toPrecision(8)));
  return text.includes('.') || text.includes('e') ? text : `${text}.0`;
};

/**
 * The tracking file as the tracker writes it (two-space indented, one object
 * per event): 60 Hz pointer moves, a click (press and release) and a key
 * (down and up) every 9.55 s. An hour holds 217,508 events.
 */
export function writeTracking(file, minutes) {
  const durationMs = minutes * 60_000;
  const moves = minutes * 3600;
  const pairs = Math.round((minutes * 377) / 60);
  const extra = [];
  for (let i = 0; i < pairs; i++) {
    const t = Math.round(((i + 0.5) * durationMs) / pairs);
    extra.push({ t, kind: 'click', action: 'press' }, { t: t + 90, kind: 'click', action: 'release' });
    extra.push({ t: t + 1500, kind: 'key', action: 'down' }, { t: t + 1580, kind: 'key', action: 'up' });
  }
  extra.sort((a, b) => a.t - b.t);
  const fd = openSync(file, 'w');
  let buffer = '[';
  let first = true;
  const flush = (force) => {
    if (buffer.length > 1 << 20 || force) {
      writeSync(fd, buffer);
      buffer = '';
    }
  };
  const position = (t) => {
    const x = 0.5 + 0.4 * Math.sin(t / 2300);
    const y = 0.5 + 0.35 * Math.cos(t / 3100);
    return { x, y, px: Math.round(x * 1920), py: Math.round(y * 1080) };
  };
  const write = (t, body) => {
    buffer += `${first ? '' : ','}\n  {\n    "timestamp_ms": ${t},\n    "event_type": {\n${body}\n    }\n  }`;
    first = false;
    flush(false);
  };
  let next = 0;
  for (let i = 0; i < moves; i++) {
    const t = Math.round((i * 1000) / 60);
    while (next < extra.length && extra[next].t <= t) {
      const e = extra[next++];
      const p = position(e.t);
      if (e.kind === 'click') {
        const zoom = e.action === 'press' ? `,\n      "zoom_trigger": true,\n      "zoom_factor": 1.6` : '';
        write(e.t, `      "type": "click",\n      "button": "left",\n      "action": "${e.action}",\n      "x": ${p.px},\n      "y": ${p.py},\n      "x_ratio": ${float(p.x)},\n      "y_ratio": ${float(p.y)}${zoom},\n      "cursor_type": "arrow"`);
      } else {
        write(e.t, `      "type": "key_press",\n      "key": "A",\n      "shortcut": null,\n      "action": "${e.action}"`);
      }
    }
    const p = position(t);
    write(t, `      "type": "mouse_move",\n      "x": ${p.px},\n      "y": ${p.py},\n      "x_ratio": ${float(p.x)},\n      "y_ratio": ${float(p.y)},\n      "cursor_type": "arrow"`);
  }
  buffer += '\n]';
  flush(true);
  closeSync(fd);
  return moves + extra.length;
}

/** The cached session of `minutes`, made when missing; returns its folder. */
export function cachedSession(cacheDir, minutes, log) {
  const folder = join(cacheDir, `session-${minutes}min`);
  if (existsSync(join(folder, 'done'))) return folder;
  rmSync(folder, { recursive: true, force: true });
  const building = `${folder}.building`;
  rmSync(building, { recursive: true, force: true });
  mkdirSync(building, { recursive: true });
  log(`making a ${minutes}-minute session in ${building} (once; kept in the cache)`);
  makeScreen(building, minutes);
  makeTracks(building, minutes);
  const events = writeTracking(join(building, 'tracking_events.json'), minutes);
  writeFileSync(join(building, 'capture_manifest.json'), JSON.stringify({ fps: 30, webcam_delay_ms: 0 }));
  writeFileSync(join(building, 'done'), String(events));
  renameSync(building, folder);
  return folder;
}

// Draws the wallpapers (1376 x 768) and the logo (1254 x 1254) procedurally
// and encodes them as JPEG with FFmpeg. Run once; the images are committed.
//   node scripts/make-images.mjs
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const srcDir = join(root, 'src/assets/wallpapers');
const publicDir = join(root, 'public/wallpapers');

function encodeJpeg(pixels, width, height, path) {
  const result = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'rawvideo', '-pix_fmt', 'rgb24',
    '-s', `${width}x${height}`, '-i', 'pipe:0', '-frames:v', '1', '-q:v', '2', path], { input: pixels });
  if (result.status !== 0) throw new Error(`ffmpeg failed for ${path}: ${result.stderr}`);
}

const mix = (a, b, t) => a + (b - a) * t;
const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));

// Flowing silk: layered sine ribbons shaded between a dark, a mid and a light colour.
function silk(width, height, theme, seed) {
  const pixels = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const u = x / width;
      const v = y / height;
      let f = 0;
      for (let k = 1; k <= 4; k++) {
        const phase = seed * 1.7 * k;
        f += Math.sin(u * Math.PI * (1.3 + k * 0.6) + v * (2.2 + k) + phase + Math.sin(v * 3 + k + seed) * 1.4) / k;
      }
      const ribbon = 0.5 + 0.5 * Math.sin(f * 2.4 + v * 4 + seed);
      const sheen = Math.pow(Math.max(0, Math.sin(f * 5 + u * 3)), 6);
      const shade = ribbon * 0.85 + sheen * 0.35;
      const lower = theme.dark.map((c, i) => mix(c, theme.mid[i], Math.min(1, shade * 1.4)));
      const colour = lower.map((c, i) => mix(c, theme.light[i], Math.max(0, shade - 0.55) * 1.6));
      const o = (y * width + x) * 3;
      for (let i = 0; i < 3; i++) pixels[o + i] = clamp(colour[i]);
    }
  }
  return pixels;
}

const themes = {
  amber_silk: { dark: [40, 18, 4], mid: [196, 110, 20], light: [255, 214, 140] },
  azure_chiffon: { dark: [6, 22, 48], mid: [40, 120, 210], light: [190, 230, 255] },
  crimson_flow: { dark: [36, 2, 8], mid: [180, 20, 40], light: [255, 150, 160] },
  dusk_dunes: { dark: [30, 16, 40], mid: [170, 90, 90], light: [250, 200, 150] },
  prismatic_vortex: { dark: [20, 8, 50], mid: [40, 160, 170], light: [250, 140, 220] },
  violet_orchid: { dark: [22, 6, 40], mid: [120, 60, 190], light: [230, 190, 255] },
  winter_azure: { dark: [10, 30, 60], mid: [90, 150, 210], light: [235, 245, 255] },
  winter_clouds: { dark: [60, 70, 90], mid: [150, 165, 190], light: [245, 248, 252] },
};

mkdirSync(srcDir, { recursive: true });
mkdirSync(publicDir, { recursive: true });
Object.entries(themes).forEach(([name, theme], index) => {
  const path = join(srcDir, `${name}.jpg`);
  encodeJpeg(silk(1376, 768, theme, index + 1), 1376, 768, path);
  copyFileSync(path, join(publicDir, `${name}.jpg`));
});

// The logo: a red video-camera outline with a recording dot and a mouse pointer on white.
function logo(size) {
  const pixels = Buffer.alloc(size * size * 3, 255);
  const s = size / 32;
  const red = [230, 43, 58];
  const set = (x, y, c) => { const o = (y * size + x) * 3; pixels[o] = c[0]; pixels[o + 1] = c[1]; pixels[o + 2] = c[2]; };
  const inPointer = (px, py) => {
    // Triangle-ish arrow: tip at (14,13), base towards (20.8,19) and (14,22).
    const [ax, ay, bx, by, cx, cy] = [14, 13, 14, 22, 20.8, 19];
    const d = (x1, y1, x2, y2, x3, y3) => (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    const d1 = d(px, py, ax, ay, bx, by), d2 = d(px, py, bx, by, cx, cy), d3 = d(px, py, cx, cy, ax, ay);
    const neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
  };
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const u = x / s, v = y / s;
      const inBody = u >= 3 && u <= 22 && v >= 9 && v <= 24;
      const inInner = u >= 5 && u <= 20 && v >= 11 && v <= 22;
      const lensEdge = u >= 22 && u <= 29 && Math.abs(v - 16.5) <= 2.5 + (u - 22) * 0.55 &&
        !(u < 27.6 && Math.abs(v - 16.5) <= 1 + (u - 22) * 0.55);
      const dot = Math.hypot(u - 9, v - 16.5) <= 3;
      if (inPointer(u, v)) set(x, y, [34, 34, 34]);
      else if (dot || (inBody && !inInner) || lensEdge) set(x, y, red);
    }
  }
  return pixels;
}
encodeJpeg(logo(1254), 1254, 1254, join(root, 'src/assets/logo.jpeg'));
console.log('images written');

// The tree's dependency rules, read from the sources: which folder may
// include or import which.
import fs from 'node:fs';
import path from 'node:path';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');

function walk(dir, keep) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'node_modules' && !entry.name.startsWith('__')) out.push(...walk(full, keep));
    } else if (keep(entry.name)) {
      out.push(full);
    }
  }
  return out;
}

// Native: every quoted include of a source file, as [file, included], both
// relative to src/.
export function nativeIncludes() {
  const src = path.join(root, 'src');
  const edges = [];
  for (const file of walk(src, (n) => /\.(cpp|h)$/.test(n))) {
    const text = fs.readFileSync(file, 'utf8');
    for (const m of text.matchAll(/^\s*#\s*include\s+"([^"]+)"/gm)) {
      edges.push([path.relative(src, file), m[1]]);
    }
    for (const m of text.matchAll(/^\s*#\s*include\s+<(Q[A-Za-z]+)>/gm)) {
      edges.push([path.relative(src, file), `<${m[1]}>`]);
    }
  }
  return edges;
}

// Front end: every relative import of a module, as [module, imported], both
// relative to web/src/ without extension.
export function webImports() {
  const src = path.join(root, 'web', 'src');
  const files = walk(src, (n) => /\.(ts|tsx)$/.test(n) && !n.endsWith('.d.ts'));
  const known = new Map(files.map((f) => [f.replace(/\.(ts|tsx)$/, ''), f]));
  const resolve = (from, spec) => {
    const base = path.resolve(path.dirname(from), spec);
    for (const candidate of [base, path.join(base, 'index')]) {
      if (known.has(candidate)) return candidate;
    }
    return null;
  };
  const edges = [];
  for (const file of files) {
    const text = fs.readFileSync(file, 'utf8');
    for (const m of text.matchAll(/(?:^|\n)\s*(?:import|export)\s[^;]*?from\s+['"](\.[^'"]+)['"]/g)) {
      const target = resolve(file, m[1]);
      if (target) edges.push([path.relative(src, file.replace(/\.(ts|tsx)$/, '')), path.relative(src, target)]);
    }
  }
  return edges;
}

export const topFolder = (p) => (p.includes('/') ? p.slice(0, p.indexOf('/')) : p);

// The direction of dependencies, checked on the sources: the program's entry
// above the page host, the host above the application, the export above the
// compositor; in the front end the shell above the screens, the screens above
// the project model, the command client and the shared components.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { nativeIncludes, topFolder, webImports } from './layers.mjs';

const native = nativeIncludes();
const web = webImports();

test('only the page host and the entry include the host or Qt', () => {
  const offenders = native.filter(
    ([file, included]) =>
      !file.startsWith('host/') && file !== 'main.cpp' && (included.startsWith('host/') || included.startsWith('<Q')),
  );
  assert.deepEqual(offenders, []);
});

test('the compositor includes nothing of the export', () => {
  assert.deepEqual(
    native.filter(([file, included]) => file.startsWith('compositor/') && included.startsWith('export/')),
    [],
  );
});

const FOUNDATION = new Set(['project', 'api', 'ui']);
const SCREENS = new Set(['preview', 'timeline', 'export', 'recording', 'library', 'support']);

test('the project model, the command client and the shared components import no screen and no shell', () => {
  assert.deepEqual(
    web.filter(([from, to]) => FOUNDATION.has(topFolder(from)) && !FOUNDATION.has(topFolder(to))),
    [],
  );
});

test('a screen imports only its own folder and the foundation', () => {
  assert.deepEqual(
    web.filter(
      ([from, to]) => SCREENS.has(topFolder(from)) && topFolder(to) !== topFolder(from) && !FOUNDATION.has(topFolder(to)),
    ),
    [],
  );
});

test('no front-end modules import each other, directly or round a longer circle', () => {
  const next = new Map();
  for (const [from, to] of web) next.set(from, [...(next.get(from) ?? []), to]);
  // Depth-first search; a module met again while still on the path closes a circle.
  const state = new Map();
  const circles = [];
  const visit = (module, path) => {
    state.set(module, 'open');
    for (const to of next.get(module) ?? []) {
      if (state.get(to) === 'open') circles.push([...path.slice(path.indexOf(to)), to].join(' -> '));
      else if (!state.has(to)) visit(to, [...path, to]);
    }
    state.set(module, 'done');
  };
  for (const module of next.keys()) if (!state.has(module)) visit(module, [module]);
  assert.deepEqual(circles, []);
});

// The real program from its pages: program commands, the permission check of
// host facilities, events to every window, and the asset protocol.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn, startProgram } from './harness.mjs';

describe('the program seen from its pages', () => {
  let program;
  before(async () => { program = await startProgram(); });
  after(async () => { await program?.stop(); });

  it('every window shows the embedded page', async () => {
    for (const [label, page] of Object.entries(program.pages)) {
      const shell = await page.evaluate(() => ({
        url: location.href,
        mounted: document.getElementById('root')?.childElementCount ?? 0,
        dark: document.documentElement.classList.contains('dark'),
        transparent: document.documentElement.classList.contains('transparent-window'),
      }));
      assert.match(shell.url, /^tavlet:\/\/localhost\//, label);
      assert.ok(shell.mounted > 0, `${label} mounted nothing`);
      assert.equal(shell.dark, true, label);
      assert.equal(shell.transparent, label !== 'main', label);
    }
  });

  it('answers get_app_status from main', async () => {
    const answer = await invokeIn(program.pages.main, 'get_app_status', {});
    assert.deepEqual(answer, {
      ok: true,
      value: { is_recording: false, is_paused: false, duration_secs: 0, version: '1.2.2', recording_phase: 'idle', finishing: null, mixing: [], global_keys: true },
    });
  });

  it('rejects a command name that differs in case with the plain error text', async () => {
    assert.deepEqual(await invokeIn(program.pages.main, 'Exit_app', {}),
      { ok: false, error: 'Command Exit_app not found' });
  });

  it('refuses facilities to recording_border while main may query monitors', async () => {
    const refused = await invokeIn(program.pages.recording_border, 'plugin:window|current_monitor', {});
    assert.deepEqual(refused, { ok: false, error: 'Command plugin:window|current_monitor not allowed by ACL' });

    const changing = await invokeIn(program.pages.main, 'plugin:window|show', { label: 'overlay' });
    assert.deepEqual(changing, { ok: false, error: 'Command plugin:window|show not allowed by ACL' });

    const monitor = await invokeIn(program.pages.main, 'plugin:window|primary_monitor', {});
    assert.equal(monitor.ok, true, JSON.stringify(monitor));
    assert.deepEqual(monitor.value.size, { width: 1920, height: 1080 });
    assert.deepEqual(monitor.value.position, { x: 0, y: 0 });
    assert.equal(monitor.value.scaleFactor, 1);

    const existence = await invokeIn(program.pages.main, 'plugin:fs|exists', { path: '/tmp/x.mp4' });
    assert.deepEqual(existence, { ok: false, error: 'forbidden path: /tmp/x.mp4' });
  });

  it('delivers an event sent through the native emitter to all three pages', async () => {
    const pages = Object.values(program.pages);
    await Promise.all(pages.map((page) => page.evaluate(() => {
      window.__e2eEvents = [];
      return window.__TAVLET_IPC__.listen('e2e-ping', (e) => window.__e2eEvents.push(e.payload));
    })));
    const sent = await invokeIn(program.pages.main, 'plugin:event|emit', { event: 'e2e-ping', payload: { n: 7 } });
    assert.deepEqual(sent, { ok: true, value: null });
    for (const [label, page] of Object.entries(program.pages)) {
      await page.waitForFunction(() => window.__e2eEvents.length > 0, null, { timeout: 10_000 });
      assert.deepEqual(await page.evaluate(() => window.__e2eEvents), [{ n: 7 }], label);
    }
  });

  it('hands a long list answer over in parts, whole and in order, while other commands are answered', async () => {
    // Some 6 MB of events: many parts. Texts hold commas and brackets that no cut may split.
    const folder = join(program.dataHome, 'long-answer');
    mkdirSync(folder, { recursive: true });
    const events = Array.from({ length: 30_000 }, (_, i) => ({
      timestamp_ms: i,
      event_type: { type: 'key_press', key: i % 7 === 0 ? '],{"x":[' : 'A', shortcut: `Ctrl + ${i}`, action: 'down' },
    }));
    writeFileSync(join(folder, 'tracking_events.json'), JSON.stringify(events, null, 2));
    const result = await program.pages.main.evaluate(async (dirPath) => {
      const ipc = window.__TAVLET_IPC__;
      const reading = ipc.invoke('get_tracking_events', { dirPath });
      let answeredMeanwhile = 0;
      let done = false;
      reading.finally(() => { done = true; });
      while (!done) {
        await ipc.invoke('get_app_status', {});
        if (!done) answeredMeanwhile++;
      }
      const read = await reading;
      return { read, answeredMeanwhile };
    }, folder);
    assert.deepEqual(result.read, events);
    assert.ok(result.answeredMeanwhile > 0, 'no other command was answered while the parts came');
  });

  it('serves local media inside the asset scope and refuses the rest', async () => {
    // The program's own data folder is a root; the folder holding it is not.
    const inside = join(program.dataHome, 'com.tavlet.app', 'media');
    mkdirSync(inside, { recursive: true });
    writeFileSync(join(inside, 'clip one.bin'), 'tavlet-bytes');
    const outside = join(program.dataHome, '..', `tavlet-e2e-outside-${process.pid}.bin`);
    writeFileSync(outside, 'secret');
    const load = (path) => program.pages.main.evaluate((p) => new Promise((resolveLoad) => {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', `asset://localhost/${encodeURIComponent(p)}`);
      xhr.onload = () => resolveLoad({ status: xhr.status, body: xhr.responseText });
      xhr.onerror = () => resolveLoad({ status: 'error' });
      xhr.send();
    }), path);
    assert.deepEqual(await load(join(inside, 'clip one.bin')), { status: 200, body: 'tavlet-bytes' });
    assert.deepEqual(await load(outside), { status: 'error' });
    assert.deepEqual(await load(join(inside, '..', '..', '..', `tavlet-e2e-outside-${process.pid}.bin`)), { status: 'error' });
    writeFileSync(join(program.dataHome, 'beside.bin'), 'another program');
    assert.deepEqual(await load(join(program.dataHome, 'beside.bin')), { status: 'error' });
  });
});

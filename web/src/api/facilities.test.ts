import { beforeEach, describe, expect, it } from 'vitest';
import { openDialog, pickFolder, saveDialog, messageDialog } from './dialogs';
import { installFakeIpc, type FakeIpc } from './fakeIpc.test-support';
import { fileExists } from './files';
import { openUrl, revealItemInDir } from './opener';
import { getAllWindowLabels, getCurrentWindow, getWindow, primaryMonitor } from './window';

let ipc: FakeIpc;

beforeEach(() => {
  ipc = installFakeIpc();
});

const lastCall = () => ipc.calls[ipc.calls.length - 1];

describe('window requests', () => {
  it.each([
    ['currentMonitor', () => getCurrentWindow().currentMonitor(), 'plugin:window|current_monitor', { label: 'main' }],
    ['show', () => getWindow('overlay').show(), 'plugin:window|show', { label: 'overlay' }],
    ['hide', () => getWindow('recording_border').hide(), 'plugin:window|hide', { label: 'recording_border' }],
    ['setSize', () => getCurrentWindow().setSize(320, 44), 'plugin:window|set_size',
      { label: 'main', value: { Logical: { width: 320, height: 44 } } }],
    ['setPosition', () => getCurrentWindow().setPosition(800, -10), 'plugin:window|set_position',
      { label: 'main', value: { Logical: { x: 800, y: -10 } } }],
    ['setAlwaysOnTop', () => getCurrentWindow().setAlwaysOnTop(true), 'plugin:window|set_always_on_top',
      { label: 'main', value: true }],
    ['setIgnoreCursorEvents', () => getCurrentWindow().setIgnoreCursorEvents(false),
      'plugin:window|set_ignore_cursor_events', { label: 'main', value: false }],
    ['startDragging', () => getCurrentWindow().startDragging(), 'plugin:window|start_dragging', { label: 'main' }],
    ['setTitle', () => getCurrentWindow().setTitle('Tavlet'), 'plugin:window|set_title', { label: 'main', value: 'Tavlet' }],
    ['primaryMonitor', () => primaryMonitor(), 'plugin:window|primary_monitor', {}],
    ['getAllWindowLabels', () => getAllWindowLabels(), 'plugin:window|get_all_windows', {}],
  ])('%s', async (_name, run, cmd, args) => {
    await run();
    expect(lastCall()).toEqual({ cmd, args });
  });

  it('passes a refusal through unchanged', async () => {
    const text = 'Command plugin:window|show not allowed by ACL';
    ipc.answers.set('plugin:window|show', () => Promise.reject(text));
    await expect(getCurrentWindow().show()).rejects.toBe(text);
  });
});

describe('dialogs, file check and opener', () => {
  it('sends dialog options nested, answers as the host gives them', async () => {
    ipc.answers.set('plugin:dialog|open', () => Promise.resolve('/home/ana/Videos'));
    await expect(pickFolder('Select Tavlet Project Storage Folder')).resolves.toBe('/home/ana/Videos');
    expect(lastCall()).toEqual({
      cmd: 'plugin:dialog|open',
      args: { options: { title: 'Select Tavlet Project Storage Folder', directory: true, multiple: false } },
    });
    ipc.answers.set('plugin:dialog|open', () => Promise.resolve(null));
    await expect(openDialog({ filters: [{ name: 'Video', extensions: ['mp4'] }] })).resolves.toBeNull();
    const filters = [{ name: 'MP4 Video', extensions: ['mp4'] }];
    await saveDialog({ defaultPath: '/home/ana/out.mp4', filters });
    expect(lastCall()).toEqual({ cmd: 'plugin:dialog|save', args: { options: { defaultPath: '/home/ana/out.mp4', filters } } });
    await messageDialog('Saved', { kind: 'info' });
    expect(lastCall()).toEqual({ cmd: 'plugin:dialog|message', args: { message: 'Saved', options: { kind: 'info' } } });
  });

  it.each([
    ['true', () => Promise.resolve(true), true],
    ['false', () => Promise.resolve(false), false],
    ['a forbidden path', () => Promise.reject('forbidden path: /home/ana/s/webcam.mp4'), false],
  ])('fileExists answering %s', async (_name, answer, exists) => {
    ipc.answers.set('plugin:fs|exists', answer);
    await expect(fileExists('/home/ana/s/webcam.mp4')).resolves.toBe(exists);
    expect(lastCall()).toEqual({ cmd: 'plugin:fs|exists', args: { path: '/home/ana/s/webcam.mp4' } });
  });

  it('reveals and opens with the keys the host reads', async () => {
    await revealItemInDir('/home/ana/out.mp4');
    expect(lastCall()).toEqual({ cmd: 'plugin:opener|reveal_item_in_dir', args: { path: '/home/ana/out.mp4' } });
    await openUrl('mailto:help@example.org');
    expect(lastCall()).toEqual({ cmd: 'plugin:opener|open_url', args: { url: 'mailto:help@example.org' } });
  });
});

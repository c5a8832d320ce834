import { describe, expect, it } from 'vitest';
import { isMacPlatform, isTypingTarget, matchShortcut } from './shortcuts';

const press = (code: string, key: string, mods: { ctrl?: boolean; meta?: boolean; shift?: boolean } = {}) => ({
  code,
  key,
  ctrlKey: !!mods.ctrl,
  metaKey: !!mods.meta,
  shiftKey: !!mods.shift,
});
const none = { selectionPending: false, keyframeSelected: false, isMac: false };

describe('timeline shortcuts', () => {
  it.each([
    ['Space', press('Space', ' '), none, 'togglePlay', true],
    ['Ctrl+Z', press('KeyZ', 'z', { ctrl: true }), none, 'undo', true],
    ['Ctrl+z by key on another layout', press('KeyY', 'z', { ctrl: true }), none, 'undo', true],
    ['Z alone', press('KeyZ', 'z'), none, null, false],
    ['Cmd+Z on a Mac', press('KeyZ', 'z', { meta: true }), { ...none, isMac: true }, 'undo', true],
    ['Ctrl+Z on a Mac', press('KeyZ', 'z', { ctrl: true }), { ...none, isMac: true }, null, false],
    ['Ctrl+Shift+Z', press('KeyZ', 'Z', { ctrl: true, shift: true }), none, 'redo', true],
    ['Ctrl+Y', press('KeyY', 'y', { ctrl: true }), none, 'redo', true],
    ['Ctrl+Y where Y sits on the Z key (German layout)', press('KeyZ', 'y', { ctrl: true }), none, 'redo', true],
    ['Ctrl+Z where Z sits on the Y key (German layout)', press('KeyY', 'z', { ctrl: true }), none, 'undo', true],
    ['Ctrl+Z on a Cyrillic layout', press('KeyZ', 'я', { ctrl: true }), none, 'undo', true],
    ['Cmd+Shift+Z on a Mac', press('KeyZ', 'z', { meta: true, shift: true }), { ...none, isMac: true }, 'redo', true],
    ['Ctrl+X without a selection', press('KeyX', 'x', { ctrl: true }), none, 'openCut', true],
    ['Ctrl+X with a selection', press('KeyX', 'x', { ctrl: true }), { ...none, selectionPending: true }, 'confirmCut', true],
    ['Delete with a keyframe', press('Delete', 'Delete'), { ...none, keyframeSelected: true }, 'deleteKeyframe', true],
    ['Backspace with a keyframe', press('Backspace', 'Backspace'), { ...none, keyframeSelected: true }, 'deleteKeyframe', true],
    ['Delete without a keyframe', press('Delete', 'Delete'), none, null, false],
    ['Escape with a keyframe', press('Escape', 'Escape'), { ...none, keyframeSelected: true }, 'deselectKeyframe', false],
    ['Escape with only a selection', press('Escape', 'Escape'), { ...none, selectionPending: true }, null, false],
  ])('%s', (_name, key, context, action, prevent) => {
    const row = matchShortcut(key, context);
    expect(row?.action ?? null).toBe(action);
    expect(row?.preventDefault ?? false).toBe(prevent);
  });

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', true],
    ['Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2 Chrome/102.0', false],
  ])('Mac detection of %s', (ua, mac) => {
    expect(isMacPlatform(ua)).toBe(mac);
  });

  it('only form fields count as typing targets', () => {
    const tag = (tagName: string) => ({ tagName }) as unknown as EventTarget;
    expect([tag('INPUT'), tag('textarea'), tag('DIV'), null].map(isTypingTarget)).toEqual([true, true, false, false]);
  });
});

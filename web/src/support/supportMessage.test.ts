import { describe, expect, it, vi } from 'vitest';

import {
  buildSupportMessage,
  isSendable,
  postSupportMessage,
  supportEndpoint,
  supportMailUrl,
  type SupportFields,
} from './supportMessage';

const FIELDS: SupportFields = {
  name: '  Ana ',
  email: ' ana@example.org ',
  category: 'Bug Report',
  message: '  It froze.  ',
};

describe('supportEndpoint', () => {
  it.each([
    ['https://support.example.org/inbox', 'https://support.example.org/inbox'],
    ['  https://support.example.org/x  ', 'https://support.example.org/x'],
    ['http://support.example.org/inbox', null],
    ['ftp://x', null],
    ['not a url', null],
    ['', null],
    [undefined, null],
  ])('%j gives %j', (raw, expected) => {
    expect(supportEndpoint(raw)).toBe(expected);
  });
});

describe('buildSupportMessage', () => {
  it('trims the fields, keeps the key order and names the real platform', () => {
    const message = buildSupportMessage(FIELDS, '1.2.2', new Date(Date.UTC(2025, 2, 1, 9, 30, 5, 123)));
    expect(JSON.stringify(message)).toBe(
      '{"timestamp":"2025-03-01T09:30:05.123Z","name":"Ana","email":"ana@example.org","category":"Bug Report",' +
        '"message":"It froze.","app_version":"1.2.2","platform":"Linux"}',
    );
  });

  it('sends "Anonymous" for an empty name', () => {
    expect(buildSupportMessage({ ...FIELDS, name: '   ' }, '1.2.2').name).toBe('Anonymous');
  });
});

describe('isSendable', () => {
  it.each([
    ['a@b.c', 'hi', true],
    ['a@b.c', '   ', false],
    ['  ', 'hi', false],
  ])('email %j message %j: %s', (email, message, expected) => {
    expect(isSendable({ email, message })).toBe(expected);
  });
});

describe('supportMailUrl', () => {
  it('keeps the fields as typed and says "User" without a name', () => {
    const url = supportMailUrl({ ...FIELDS, name: '' }, 'help@example.org');
    const parsed = new URL(url);
    expect(parsed.protocol).toBe('mailto:');
    expect(parsed.pathname).toBe('help@example.org');
    expect(parsed.searchParams.get('subject')).toBe('[Tavlet Support] Bug Report - User');
    expect(parsed.searchParams.get('body')).toBe(
      'Name: \nEmail:  ana@example.org \nCategory: Bug Report\n\nMessage:\n  It froze.  ',
    );
  });
});

describe('postSupportMessage', () => {
  const message = buildSupportMessage(FIELDS, '1.2.2');

  it('posts the JSON text with CORS', async () => {
    const fetchImpl = vi.fn().mockResolvedValue({ ok: true, status: 200 });
    await postSupportMessage('https://s.example.org/in', message, fetchImpl);
    const [url, init] = fetchImpl.mock.calls[0];
    expect(url).toBe('https://s.example.org/in');
    expect(init).toMatchObject({ method: 'POST', mode: 'cors', headers: { 'Content-Type': 'application/json' } });
    expect(JSON.parse(init.body)).toEqual(message);
  });

  it.each([
    ['an error status', () => Promise.resolve({ ok: false, status: 500 })],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('rejects on %s', async (_case, answer) => {
    await expect(postSupportMessage('https://s.example.org/in', message, answer)).rejects.toBeTruthy();
  });
});

// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { PrivacyPage } from './PrivacyPage';
import { SupportForm, type SupportFormProps } from './SupportForm';

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock('sonner', () => ({ toast: toasts }));

const ENDPOINT = 'https://support.example.org/inbox';
let fetchMock: ReturnType<typeof vi.fn>;

function renderForm(overrides: Partial<SupportFormProps> = {}) {
  const props: SupportFormProps = {
    isOpen: true,
    onClose: vi.fn(),
    version: '1.2.2',
    endpoint: ENDPOINT,
    openMailLink: vi.fn().mockResolvedValue(null),
    ...overrides,
  };
  const view = render(<SupportForm {...props} />);
  return { props, view };
}

function fill(fields: { name?: string; email?: string; message?: string }) {
  if (fields.name !== undefined) fireEvent.change(screen.getByPlaceholderText('e.g. John'), { target: { value: fields.name } });
  if (fields.email !== undefined)
    fireEvent.change(screen.getByPlaceholderText('you@example.com'), { target: { value: fields.email } });
  if (fields.message !== undefined)
    fireEvent.change(screen.getByPlaceholderText('Type your message, issue details, or feature idea here...'), {
      target: { value: fields.message },
    });
}

async function submit() {
  await act(async () => {
    fireEvent.submit(screen.getByRole('button', { name: /Send Message/ }).closest('form')!);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  fetchMock = vi.fn().mockResolvedValue({ ok: true, status: 200 });
  vi.stubGlobal('fetch', fetchMock);
  Object.values(toasts).forEach((fn) => fn.mockClear());
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('SupportForm', () => {
  it('posts the message with CORS, confirms, then closes and clears only the message', async () => {
    const { props, view } = renderForm();
    expect(screen.getByText(/^Sends: name, e-mail, category, message, app version, platform/)).toBeTruthy();
    fill({ name: '', email: 'ana@example.org', message: 'It froze <b>twice</b>' });
    expect(screen.getByText('21 chars')).toBeTruthy();
    await submit();

    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(ENDPOINT);
    expect(init.mode).toBe('cors');
    expect(JSON.parse(init.body)).toMatchObject({
      name: 'Anonymous',
      email: 'ana@example.org',
      category: 'Inquiry / Question',
      message: 'It froze <b>twice</b>',
      app_version: '1.2.2',
      platform: 'Linux',
    });
    expect(screen.getByText('Message Received!')).toBeTruthy();
    expect(toasts.success).toHaveBeenCalledWith('Your message has been sent successfully!');

    act(() => vi.advanceTimersByTime(2500));
    expect(props.onClose).toHaveBeenCalledTimes(1);
    view.rerender(<SupportForm {...props} isOpen />);
    expect((screen.getByPlaceholderText('you@example.com') as HTMLInputElement).value).toBe('ana@example.org');
    expect(screen.getByText('0 chars')).toBeTruthy();
  });

  it.each([
    ['an error answer', () => Promise.resolve({ ok: false, status: 502 })],
    ['an unreachable endpoint', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('falls back to the mail program after %s', async (_case, answer) => {
    fetchMock.mockImplementation(answer);
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { props } = renderForm();
    fill({ name: ' Ana ', email: 'ana@example.org', message: ' Hello ' });
    await submit();

    expect(consoleError).toHaveBeenCalledWith('Support form error:', expect.anything());
    expect(toasts.info).toHaveBeenCalledWith('Sending message via email client fallback...');
    expect(toasts.success).not.toHaveBeenCalled();
    const mail = new URL((props.openMailLink as ReturnType<typeof vi.fn>).mock.calls[0][0]);
    expect(mail.searchParams.get('subject')).toBe('[Tavlet Support] Inquiry / Question -  Ana ');
    expect(mail.searchParams.get('body')).toContain('Message:\n Hello ');
    // The form stays open with its fields.
    expect(props.onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: /Send Message/ })).toBeTruthy();
  });

  it('goes straight to the mail program when no endpoint is set', async () => {
    const { props } = renderForm({ endpoint: null });
    expect(screen.getByText('Opens your mail program with your name, e-mail, category and message.')).toBeTruthy();
    fill({ email: 'ana@example.org', message: 'Hi' });
    await submit();
    expect(fetchMock).not.toHaveBeenCalled();
    expect(props.openMailLink).toHaveBeenCalledTimes(1);
  });

  it('refuses a blank message', async () => {
    renderForm();
    fill({ email: 'ana@example.org', message: '    ' });
    expect((screen.getByRole('button', { name: /Send Message/ }) as HTMLButtonElement).disabled).toBe(true);
    await submit();
    expect(toasts.error).toHaveBeenCalledWith('Please enter your email and message.');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('keeps the typed fields while closed', () => {
    const { props, view } = renderForm();
    fill({ name: 'Ana', message: 'Draft' });
    view.rerender(<SupportForm {...props} isOpen={false} />);
    expect(screen.queryByRole('dialog')).toBeNull();
    view.rerender(<SupportForm {...props} isOpen />);
    expect((screen.getByPlaceholderText('e.g. John') as HTMLInputElement).value).toBe('Ana');
    expect(screen.getByText('5 chars')).toBeTruthy();
  });
});

describe('SupportForm focus and reopening', () => {
  // Closing gives the focus back to a text field it came from, never to a
  // button behind the form: the next Space must not press that button again.
  it.each([
    ['button', false],
    ['input', true],
  ] as const)('takes the focus when it opens, keeps Tab inside, and on closing gives it back to a %s: %s', (tag, returns) => {
    const outside = document.createElement(tag);
    document.body.appendChild(outside);
    outside.focus();
    const { props, view } = renderForm();
    const dialog = screen.getByRole('dialog', { name: 'Help & User Support' });
    expect(dialog.contains(document.activeElement)).toBe(true);
    const reachable = Array.from(dialog.querySelectorAll<HTMLElement>('button:not([disabled]), input, select, textarea'));
    reachable.at(-1)!.focus();
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(document.activeElement).toBe(reachable[0]);
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(reachable.at(-1));
    // Focus moved behind the form by other means comes back inside.
    outside.focus();
    expect(dialog.contains(document.activeElement)).toBe(true);
    view.rerender(<SupportForm {...props} isOpen={false} />);
    expect(document.activeElement === outside).toBe(returns);
    expect(dialog.isConnected && dialog.contains(document.activeElement)).toBe(false);
    outside.remove();
  });

  it('closed during its confirmation, it reopens as a fresh form (name and e-mail kept) and does not close by itself', async () => {
    const { props, view } = renderForm();
    fill({ name: 'Sara', email: 'sara@example.org', message: 'Hello' });
    await submit();
    expect(screen.getByText('Message Received!')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(props.onClose).toHaveBeenCalledTimes(1);
    view.rerender(<SupportForm {...props} isOpen={false} />);
    view.rerender(<SupportForm {...props} isOpen />);
    expect(screen.queryByText('Message Received!')).toBeNull();
    expect((screen.getByPlaceholderText('e.g. John') as HTMLInputElement).value).toBe('Sara');
    expect((screen.getByPlaceholderText('you@example.com') as HTMLInputElement).value).toBe('sara@example.org');
    expect((screen.getByPlaceholderText('Type your message, issue details, or feature idea here...') as HTMLTextAreaElement).value).toBe('');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('dialog', { name: 'Help & User Support' })).toBeTruthy();
  });
});

describe('PrivacyPage', () => {
  it('names the version and no store certification', () => {
    const onClose = vi.fn();
    render(<PrivacyPage isOpen onClose={onClose} version="1.2.2" />);
    expect(screen.getByText('Tavlet v1.2.2')).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/Store|Certified/);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByText('Done'));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

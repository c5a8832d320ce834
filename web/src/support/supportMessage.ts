// The support message, where it goes, and the mail link used when it cannot be sent.

export const SUPPORT_CATEGORIES = [
  { value: 'Inquiry / Question', label: '💬 General Question / الاستفسارات العامة' },
  { value: 'Bug Report', label: '🐞 Bug or Issue / إبلاغ عن مشكلة فنية' },
  { value: 'Feature Suggestion', label: '💡 Feature Request / اقتراح ميزة جديدة' },
] as const;

/** The platform this build runs on, as reported to support. */
export const SUPPORT_PLATFORM = 'Linux';

/** The address the mail fallback writes to; a build setting. */
export const SUPPORT_EMAIL: string = import.meta.env.VITE_TAVLET_SUPPORT_EMAIL || 'support@tavlet.app';

/**
 * The support endpoint, a build setting. Only an https address counts: personal data
 * never goes out in clear text, and without an endpoint the form uses the mail program.
 */
export function supportEndpoint(raw: unknown = import.meta.env.VITE_TAVLET_SUPPORT_ENDPOINT): string | null {
  if (typeof raw !== 'string') return null;
  const text = raw.trim();
  try {
    return new URL(text).protocol === 'https:' ? text : null;
  } catch {
    return null;
  }
}

export interface SupportFields {
  name: string;
  email: string;
  category: string;
  message: string;
}

export interface SupportMessage {
  timestamp: string;
  name: string;
  email: string;
  category: string;
  message: string;
  app_version: string;
  platform: string;
}

/** One line for the form saying what leaves the computer, and how. */
export function supportDisclosure(endpoint: string | null): string {
  return endpoint
    ? 'Sends: name, e-mail, category, message, app version, platform. No recordings.'
    : 'Opens your mail program with your name, e-mail, category and message.';
}

export function isSendable(fields: Pick<SupportFields, 'email' | 'message'>): boolean {
  return fields.email.trim() !== '' && fields.message.trim() !== '';
}

/** The body sent to the endpoint, keys in this order. */
export function buildSupportMessage(fields: SupportFields, version: string, now: Date = new Date()): SupportMessage {
  return {
    timestamp: now.toISOString(),
    name: fields.name.trim() || 'Anonymous',
    email: fields.email.trim(),
    category: fields.category,
    message: fields.message.trim(),
    app_version: version,
    platform: SUPPORT_PLATFORM,
  };
}

/** The mail link of the fallback: the fields as typed, untrimmed. */
export function supportMailUrl(fields: SupportFields, address: string = SUPPORT_EMAIL): string {
  const subject = `[Tavlet Support] ${fields.category} - ${fields.name || 'User'}`;
  const body =
    `Name: ${fields.name}\nEmail: ${fields.email}\nCategory: ${fields.category}\n\n` + `Message:\n${fields.message}`;
  return `mailto:${address}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

type FetchLike = (url: string, init: RequestInit) => Promise<Pick<Response, 'ok' | 'status'>>;

/**
 * Posts the message with CORS so the answer can be read; anything but a 2xx answer
 * rejects, and the caller falls back to the mail program.
 */
export async function postSupportMessage(
  endpoint: string,
  message: SupportMessage,
  fetchImpl: FetchLike = (url, init) => fetch(url, init),
): Promise<void> {
  const response = await fetchImpl(endpoint, {
    method: 'POST',
    mode: 'cors',
    credentials: 'omit',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(message),
  });
  if (!response.ok) throw new Error(`Support endpoint answered ${response.status}`);
}

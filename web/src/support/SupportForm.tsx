import { CheckCircle2, MessageSquare, Send, X } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { toast } from 'sonner';

import { openUrl } from '../api/opener';
import {
  SUPPORT_CATEGORIES,
  buildSupportMessage,
  isSendable,
  postSupportMessage,
  supportDisclosure,
  supportEndpoint,
  supportMailUrl,
} from './supportMessage';
import { useModalFocus } from '../ui';

export interface SupportFormProps {
  isOpen: boolean;
  onClose(): void;
  /** The application version, sent as `app_version`. */
  version: string;
  /** The https endpoint; null sends through the mail program. Defaults to the build setting. */
  endpoint?: string | null;
  /** Opens a mail link in the user's mail program. */
  openMailLink?(url: string): Promise<unknown>;
}

const SENT_CLOSE_MS = 2500;
const FIELD =
  'w-full rounded-lg border border-hairline bg-surface-50 px-3 py-2 text-sm text-text-primary outline-none focus:border-emerald-500/60';
const LABEL = 'mb-1 block text-xs font-semibold text-text-secondary';

/** Kept mounted by the editor (rendering nothing while closed) so typed text survives closing. */
export function SupportForm(props: SupportFormProps) {
  const { isOpen, onClose, version } = props;
  const endpoint = props.endpoint === undefined ? supportEndpoint() : props.endpoint;
  const openMailLink = props.openMailLink ?? openUrl;
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [category, setCategory] = useState<string>(SUPPORT_CATEGORIES[0].value);
  const [message, setMessage] = useState('');
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout>>();
  const card = useRef<HTMLDivElement>(null);

  // Closing ends a confirmation at once, as its timer would: the message was
  // sent, so a reopened form starts fresh (the name and e-mail stay).
  const close = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = undefined;
    if (sent) {
      setSent(false);
      setMessage('');
    }
    onClose();
  };
  useEffect(() => () => clearTimeout(closeTimer.current), []);
  useModalFocus(card, isOpen, close);

  if (!isOpen) return null;

  const fields = { name, email, category, message };

  const mailFallback = (error: unknown) => {
    if (error !== null) console.error('Support form error:', error);
    toast.info('Sending message via email client fallback...');
    // A mail link the system cannot open fails silently.
    void Promise.resolve()
      .then(() => openMailLink(supportMailUrl(fields)))
      .catch(() => undefined);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!isSendable(fields)) {
      toast.error('Please enter your email and message.');
      return;
    }
    setSending(true);
    try {
      if (!endpoint) {
        mailFallback(null);
        return;
      }
      await postSupportMessage(endpoint, buildSupportMessage(fields, version));
      setSent(true);
      toast.success('Your message has been sent successfully!');
      closeTimer.current = setTimeout(() => {
        closeTimer.current = undefined;
        setSent(false);
        setMessage('');
        onClose();
      }, SENT_CLOSE_MS);
    } catch (error) {
      mailFallback(error);
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/85 backdrop-blur-md animate-fade-in">
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-label="Help & User Support"
        tabIndex={-1}
        className="outline-none custom-scrollbar max-h-[95vh] w-[520px] max-w-[95vw] overflow-y-auto rounded-2xl border border-emerald-500/20 bg-surface shadow-tooltip"
      >
        <header className="flex items-start gap-3 border-b border-hairline px-6 py-4">
          <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-emerald-500/15 text-emerald-400">
            <MessageSquare className="h-4 w-4" />
          </div>
          <div className="flex-1">
            <div className="flex items-center gap-2">
              <h2 className="text-base font-bold text-text-primary">Help & User Support</h2>
              <span className="rounded-full bg-emerald-500/15 px-2 py-px text-[10px] font-semibold text-emerald-400">
                Direct
              </span>
            </div>
            <p className="text-xs text-text-secondary">
              Have a question, suggestion, or issue? Send us a message and we will get back to you.
            </p>
          </div>
          <button type="button" onClick={close} className="btn-icon" title="Close" aria-label="Close">
            <X className="h-4 w-4" />
          </button>
        </header>

        {sent ? (
          <div className="flex flex-col items-center gap-3 px-8 py-12 text-center">
            <CheckCircle2 className="h-12 w-12 text-emerald-400" />
            <h3 className="text-lg font-bold text-text-primary">Message Received!</h3>
            <p className="text-sm text-text-secondary">
              Thank you for reaching out. Your request has been logged in our support queue. We will review it and
              reply to your email shortly.
            </p>
          </div>
        ) : (
          <form onSubmit={submit} className="flex flex-col gap-4 px-6 py-5">
            <label>
              <span className={LABEL}>Your Name (Optional)</span>
              <input
                type="text"
                data-autofocus
                value={name}
                onChange={(e) => setName(e.target.value)}
                placeholder="e.g. John"
                className={FIELD}
              />
            </label>
            <label>
              <span className={LABEL}>
                Email Address <span className="text-rose-500">*</span>
              </span>
              <input
                type="email"
                required
                value={email}
                onChange={(e) => setEmail(e.target.value)}
                placeholder="you@example.com"
                className={FIELD}
              />
            </label>
            <label>
              <span className={LABEL}>Inquiry Category</span>
              <select value={category} onChange={(e) => setCategory(e.target.value)} className={FIELD}>
                {SUPPORT_CATEGORIES.map((c) => (
                  <option key={c.value} value={c.value}>
                    {c.label}
                  </option>
                ))}
              </select>
            </label>
            <label>
              <span className={`${LABEL} flex items-center justify-between`}>
                <span>
                  Your Message / تفاصيل الرسالة <span className="text-rose-500">*</span>
                </span>
                <span className="font-mono font-normal text-text-muted">{message.length} chars</span>
              </span>
              <textarea
                required
                rows={4}
                value={message}
                onChange={(e) => setMessage(e.target.value)}
                placeholder="Type your message, issue details, or feature idea here..."
                className={`${FIELD} resize-none`}
              />
            </label>
            <p className="text-[11px] text-text-muted">{supportDisclosure(endpoint)}</p>
            <footer className="flex items-center justify-between gap-3 border-t border-hairline pt-4">
              <span className="text-[11px] text-text-secondary">Processed privately • Never shared publicly</span>
              <button
                type="submit"
                disabled={sending || !isSendable(fields)}
                className="flex items-center gap-2 rounded-lg bg-emerald-600 px-4 py-2 text-sm font-semibold text-white transition-colors hover:bg-emerald-500 disabled:cursor-not-allowed disabled:opacity-50"
              >
                <Send className={`h-4 w-4 ${sending ? 'animate-pulse' : ''}`} />
                {sending ? 'Sending to Sheet...' : 'Send Message'}
              </button>
            </footer>
          </form>
        )}
      </div>
    </div>
  );
}

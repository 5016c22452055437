// The community's address and key as a person pastes them, checked before they
// are kept; the error shape of a failed service request; and the single token
// renewal shared by every caller. Pure, so node tests it directly.

// Project addresses live under the hosted platform's own domain.
export const platformDomain = 'supabase.co';
export const publishablePrefix = 'sb_publishable_';

const ADDRESS_ERROR = 'Enter your HTTPS Supabase project URL.';
const KEY_ERROR = 'Use a publishable key or a legacy anon key.';
const HOST_LABEL = /^[a-z0-9-]+$/;
const KEY_TAIL = /^[A-Za-z0-9_-]+$/;

/** The origin of a project address typed exactly as its origin; throws the sentence otherwise. */
export function serviceHost(value) {
  let url;
  try {
    url = new URL(value);
  } catch {
    throw new Error(ADDRESS_ERROR);
  }
  const labels = url.hostname.split('.');
  const onPlatform = labels.length === platformDomain.split('.').length + 1
    && HOST_LABEL.test(labels[0]) && labels.slice(1).join('.') === platformDomain;
  const typed = value.endsWith('/') ? value.slice(0, -1) : value;
  if (url.protocol !== 'https:' || url.port || !onPlatform || typed !== url.origin) throw new Error(ADDRESS_ERROR);
  return url.origin;
}

function base64urlJson(part) {
  const base64 = part.replaceAll('-', '+').replaceAll('_', '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  return JSON.parse(globalThis.atob(padded));
}

/** Accepts a publishable key or a legacy token whose role is "anon"; throws the sentence otherwise. */
export function checkKey(key) {
  if (key.startsWith(publishablePrefix) && KEY_TAIL.test(key.slice(publishablePrefix.length))) return;
  const parts = key.split('.');
  if (parts.length >= 3) {
    try {
      if (base64urlJson(parts[1])?.role === 'anon') return;
    } catch {
      // An undecodable middle part is refused below.
    }
  }
  throw new Error(KEY_ERROR);
}

const firstText = (...values) => values.find((v) => typeof v === 'string' && v.trim() !== '') ?? '';

/** The error a failed answer raises: a sentence for the user, the status and the service's code. */
export function serviceError(status, answer) {
  const error = new Error(firstText(answer?.msg, answer?.error_description, answer?.message)
    || 'The studio service could not complete this request.');
  error.status = status;
  error.code = firstText(answer?.error_code, answer?.code);
  return error;
}

/**
 * One renewal of the access token at a time, whoever asks. `current()` gives the
 * session in force, `renew(session)` asks the service for a new token answer,
 * `remember(answer)` keeps it and returns the new session. A renewal whose
 * session was replaced meanwhile (signed out, another account, another window)
 * is dropped with "The account has changed.".
 */
export function tokenKeeper({ current, renew, remember, now = () => Date.now(), margin = 60_000 }) {
  let renewing = null;
  return async function token() {
    const session = current();
    if (!session) throw new Error('Sign in to publish your work.');
    if (session.expires - now() > margin) return session.access;
    renewing ??= (async () => {
      const asked = session;
      try {
        const answer = await renew(asked);
        if (current() !== asked) throw new Error('The account has changed.');
        return remember(answer).access;
      } finally {
        renewing = null;
      }
    })();
    return renewing;
  };
}

// The online connection and the signed-in session, both shared by every window
// of the page through local storage; the one request client, token renewal, the
// client of the studio media function, and the "Connect online services" dialog.
import { el, btn, field } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { toast } from '../shell/notices.js';
import { readLocal, writeLocal } from '../shell/local.js';
import { renderHub } from '../shell/nav.js';
import { store } from '../shell/storage.js';
import { serviceHost, checkKey, serviceError, tokenKeeper } from './address.js';

/* global OVALUNE_SERVICE_URL, OVALUNE_SERVICE_KEY, OVALUNE_SERVICE_CALLBACK */
// The built-in connection is a build setting; left empty the studio is simply not configured.
export const defaultService = Object.freeze({
  url: typeof OVALUNE_SERVICE_URL !== 'undefined' ? OVALUNE_SERVICE_URL : '',
  key: typeof OVALUNE_SERVICE_KEY !== 'undefined' ? OVALUNE_SERVICE_KEY : '',
  callback: typeof OVALUNE_SERVICE_CALLBACK !== 'undefined' ? OVALUNE_SERVICE_CALLBACK : '',
});

const isRecord = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);

function loadService() {
  const stored = readLocal('service', defaultService);
  return isRecord(stored) ? stored : { ...defaultService };
}

function loadSession() {
  const stored = readLocal('session', null);
  return isRecord(stored) ? stored : null;
}

export const net = { service: loadService(), session: loadSession() };

// An older studio kept the built-in address without its return page.
if (defaultService.url && net.service.url === defaultService.url && !net.service.callback) {
  net.service = { ...net.service, callback: defaultService.callback };
  writeLocal('service', net.service);
}

const REQUEST_LIMIT = 30_000;
const TIMED_OUT = 'TimeoutError';
const UNREACHABLE = 'NetworkError';

export function isConfigured() {
  return Boolean(net.service.url) && Boolean(net.service.key);
}

// The session counts only while its account's library is the one open.
export function accountActive() {
  const { service, session } = net;
  return Boolean(session?.id) && Boolean(service.url) && session.host === service.url
    && store.owner === `${service.url}|${session.id}`;
}

/**
 * One request to the community's service: the answer parsed as JSON (null when
 * empty or not JSON), or a service error. Nothing is cached, and the whole
 * exchange, answer body included, is given 30 seconds.
 */
export async function requestService(path, method = 'GET', body = null, bearer = null, extra = {}) {
  const headers = { apikey: net.service.key, ...extra };
  if (bearer) headers.Authorization = `Bearer ${bearer}`;
  if (body !== null && body !== undefined) headers['Content-Type'] = 'application/json';
  const limit = new AbortController();
  const timer = setTimeout(() => limit.abort(), REQUEST_LIMIT);
  let status;
  let text;
  try {
    const answer = await fetch(net.service.url + path, {
      method,
      headers,
      body: body === null || body === undefined ? undefined : JSON.stringify(body),
      cache: 'no-store',
      signal: limit.signal,
    });
    status = answer.status;
    text = await answer.text();
  } catch {
    const error = new Error(limit.signal.aborted ? 'The service took too long to respond.' : 'Could not reach the service.');
    error.name = limit.signal.aborted ? TIMED_OUT : UNREACHABLE;
    throw error;
  } finally {
    clearTimeout(timer);
  }
  let parsed;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  if (status < 200 || status > 299) throw serviceError(status, parsed);
  return parsed;
}

/** Keeps a token answer of the service as the new session, a new object each time. */
export function rememberSession(data) {
  const id = data?.user?.id;
  if (!id || !data.refresh_token || !data.access_token) throw new Error('The sign-in service returned an incomplete session.');
  net.session = {
    id,
    access: data.access_token,
    refresh: data.refresh_token,
    expires: Date.now() + Number(data.expires_in) * 1000,
    host: net.service.url,
  };
  writeLocal('session', net.session);
  return net.session;
}

/** A current access token, renewed once for every caller when less than a minute is left. */
export const token = tokenKeeper({
  current: () => (net.session && net.session.host === net.service.url ? net.session : null),
  renew: (session) => requestService('/auth/v1/token?grant_type=refresh_token', 'POST', { refresh_token: session.refresh }),
  remember: rememberSession,
});

/** The sentence the user is shown for a failed action. */
export function errorText(error) {
  if (error?.name === TIMED_OUT) return 'The service took too long to respond. Check your connection and try again.';
  if (error?.name === UNREACHABLE) return 'Could not reach the service. Check the connection and try again.';
  return error?.message || 'Please try again.';
}

/** The line a form shows for a failed action. */
export function actionError(area, error) {
  area.textContent = errorText(error);
}

/** A button that runs its action once at a time and writes a failure into `area`. */
export function taskButton(label, action, area, cls = 'primary') {
  const button = btn(label, async () => {
    button.disabled = true;
    area.textContent = '';
    try {
      await action();
    } catch (error) {
      actionError(area, error);
    } finally {
      button.disabled = false;
    }
  }, cls);
  return button;
}

/** The raw answer of the studio media function for `payload`; the caller reads its body. */
export async function studioMedia(payload, signal) {
  if (!accountActive() || store.developerLogin) {
    throw new Error(payload?.action === 'speech'
      ? 'Sign in for ElevenLabs narration, or choose a device voice in Settings.'
      : 'Sign in to check a custom profile picture.');
  }
  const access = await token();
  let answer;
  try {
    answer = await fetch(`${net.service.url}/functions/v1/studio-media`, {
      method: 'POST',
      headers: { apikey: net.service.key, Authorization: `Bearer ${access}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(payload),
      signal,
    });
  } catch (error) {
    if (signal?.aborted) throw error;
    throw new Error('Could not reach the studio media service. Check your connection and try again.', { cause: error });
  }
  if (answer.ok) return answer;
  let refusal;
  try {
    refusal = JSON.parse(await answer.text()) ?? {};
  } catch {
    refusal = {};
  }
  throw new Error(typeof refusal.message === 'string' && refusal.message
    ? refusal.message : 'Studio media is unavailable. Check the online setup guide in Settings → Account.');
}

// "Connect online services": the community's address, key and return page.
export function configureService() {
  const body = dialog('Connect online services');
  const address = field('Supabase project URL', net.service.url, 'url');
  const key = field('Publishable key', net.service.key);
  const callback = field('HTTPS sign-in return page', net.service.callback ?? '', 'url');
  const error = el('p', 'hub-error');
  error.setAttribute('role', 'alert');
  const save = taskButton('Save connection', async () => {
    const host = serviceHost(address.input.value.trim());
    const pastedKey = key.input.value.trim();
    checkKey(pastedKey);
    const returnPage = callback.input.value.trim();
    if (returnPage) {
      let https;
      try {
        https = new URL(returnPage).protocol === 'https:';
      } catch {
        https = false;
      }
      if (!https) throw new Error('The return page must use HTTPS.');
    }
    if (net.session && host !== net.service.url) throw new Error('Sign out before changing communities.');
    net.service = { url: host, key: pastedKey, callback: returnPage };
    writeLocal('service', net.service);
    writeLocal('pending', null);
    dismiss();
    renderHub();
    toast('Connection saved.');
  }, error);
  body.append(
    el('p', 'dialog-note', 'Use the service set up for your Ovalune community. Email sign-in only needs a project URL and publishable key.'),
    address.wrap, key.wrap, callback.wrap, error, save,
  );
}

// Another window signed in, out or as someone else: this one starts again; a
// renewal of the same account's tokens is simply adopted.
export function wireConnection() {
  window.addEventListener('storage', (event) => {
    if (event.key !== 'ovalune.session') return;
    const stored = readLocal('session', null);
    const now = net.session;
    if (stored?.id !== now?.id || stored?.host !== now?.host) {
      location.reload();
      return;
    }
    net.session = stored;
  });
}

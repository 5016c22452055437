// The online connection and the signed-in session, both shared by every window
// of the page through local storage.
import { readLocal } from '../shell/local.js';
import { store } from '../shell/storage.js';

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

export function isConfigured() {
  return Boolean(net.service.url) && Boolean(net.service.key);
}

// The session counts only while its account's library is the one open.
export function accountActive() {
  const { service, session } = net;
  return Boolean(session?.id) && Boolean(service.url) && session.host === service.url
    && store.owner === `${service.url}|${session.id}`;
}

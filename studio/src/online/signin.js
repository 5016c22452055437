// Signing in: by a code sent by e-mail, or through a provider with a proof key
// (the provider returns to a separate page that shows a one-time code, which
// the maker pastes here); and entering the account library.
import { el, btn, field } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { toast } from '../shell/notices.js';
import { readLocal, writeLocal } from '../shell/local.js';
import { navigate } from '../shell/nav.js';
import { nativeOp } from '../shell/host.js';
import { net, isConfigured, configureService, requestService, rememberSession, taskButton } from './connection.js';
import { enterAccount, signInState } from './account.js';

const RESEND_WAIT = 60_000;
const PENDING_FOR = 600_000;
const CODE = /^\d{6,10}$/;

// Entering the device library can fail only on storage; the user stays put.
export async function continueOnDevice() {
  try {
    await enterAccount(false);
  } catch {
    toast('Could not load the workspace. Check your device storage.');
  }
}

export function signIn(method) {
  if (!isConfigured()) {
    const body = dialog(`${method} sign-in`);
    const row = el('div', 'dialog-buttons');
    row.append(
      btn('Connect online services', () => configureService(), 'quiet'),
      btn('Continue on this device', () => { dismiss(); continueOnDevice(); }, 'primary'),
    );
    body.append(
      el('p', 'dialog-note', 'This build has no online community connected yet. You can create and keep projects on this device.'),
      row,
    );
    return;
  }
  if (method === 'Email') emailSignIn();
  else providerSignIn(method);
}

const errorLine = () => {
  const line = el('p', 'hub-error');
  line.setAttribute('role', 'alert');
  return line;
};

export async function sendEmailCode(address) {
  try {
    await requestService('/auth/v1/otp', 'POST', { email: address, create_user: true });
  } catch (error) {
    if (error.status === 429) {
      throw new Error('Too many requests. Wait a minute before requesting another code. If this continues, the community may have reached its email limit.', { cause: error });
    }
    const message = String(error.message ?? '').toLowerCase();
    const mailFailed = /email.*send|send.*email|smtp/.test(message) || error.code === 'unexpected_failure';
    if (mailFailed) {
      throw new Error('The email service could not send your code. The community owner needs to check Supabase Authentication logs and SMTP settings. Your email has not been verified.', { cause: error });
    }
    throw error;
  }
}

export function emailSignIn() {
  const body = dialog('Sign in with email');
  const email = field('Email address', '', 'email');
  email.input.autocomplete = 'email';
  const error = errorLine();
  body.append(email.wrap, error, taskButton('Send sign-in code', async () => {
    const address = email.input.value.trim();
    // The browser's own rule for e-mail fields.
    if (!address || !email.input.checkValidity()) throw new Error('Enter a valid email address.');
    await sendEmailCode(address);
    codeDialog(address, Date.now());
  }, error));
  email.input.focus();
}

function codeDialog(address, firstSent) {
  let sentAt = firstSent;
  const body = dialog('Check your email');
  const code = field('One-time code');
  code.input.autocomplete = 'one-time-code';
  code.input.inputMode = 'numeric';
  const error = errorLine();
  const signInButton = taskButton('Sign in', async () => {
    const digits = code.input.value.replace(/\s/g, '');
    if (!CODE.test(digits)) throw new Error('Enter the numeric code from your newest email.');
    const answer = await requestService('/auth/v1/verify', 'POST', { email: address, token: digits, type: 'email' });
    await signedIn(answer);
  }, error);
  const resend = taskButton('Send a new code', async () => {
    if (Date.now() - sentAt < RESEND_WAIT) throw new Error('Wait one minute after your last email before requesting another code.');
    await sendEmailCode(address);
    sentAt = Date.now();
    code.input.value = '';
    error.textContent = 'A new code was requested. Use the newest email.';
  }, error, 'quiet');
  const actions = el('div', 'dialog-buttons');
  actions.append(btn('Use another email', emailSignIn, 'quiet'), resend, signInButton);
  body.append(el('p', 'dialog-note', `Enter the code sent to ${address}.`), code.wrap, error, actions);
  code.input.focus();
}

export function base64url(bytes) {
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return globalThis.btoa(text).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

// The provider sign-in this window or another started, while it still counts.
function awaiting(method) {
  const pending = readLocal('pending', null);
  const live = pending && pending.method === method && pending.host === net.service.url && Number(pending.until) > Date.now();
  return live ? pending : null;
}

function openAddress(address) {
  const open = nativeOp('openProvider');
  if (open) {
    open(address);
    return;
  }
  const link = el('a');
  link.href = address;
  link.target = '_blank';
  link.rel = 'noopener noreferrer';
  document.body.append(link);
  link.click();
  link.remove();
}

export function providerSignIn(method) {
  const body = dialog(`Sign in with ${method}`);
  if (!net.service.callback) {
    body.append(el('p', 'dialog-note', 'Add the community’s sign-in return page to use this provider.'),
      btn('Connection settings', () => configureService(), 'primary'));
    return;
  }
  const code = field('Return code');
  code.input.autocapitalize = 'off';
  const error = errorLine();
  const open = taskButton(`${awaiting(method) ? 'Restart' : 'Open'} ${method}`, async () => {
    const settings = await requestService('/auth/v1/settings');
    if (settings?.external?.[method.toLowerCase()] === false) {
      throw new Error(`${method} sign-in is not enabled for this community yet. Use email or continue on this device.`);
    }
    const verifier = base64url(crypto.getRandomValues(new Uint8Array(48)));
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
    const query = new URLSearchParams({
      provider: method.toLowerCase(),
      redirect_to: net.service.callback,
      code_challenge: base64url(new Uint8Array(digest)),
      code_challenge_method: 's256',
    });
    writeLocal('pending', { verifier, method, host: net.service.url, until: Date.now() + PENDING_FOR });
    openAddress(`${net.service.url}/auth/v1/authorize?${query}`);
    code.input.focus();
  }, error, 'soft');
  const finish = taskButton('Finish sign-in', async () => {
    const pending = awaiting(method);
    if (!pending) throw new Error('Open the provider again to start a new sign-in.');
    const pasted = code.input.value.trim();
    if (!pasted) throw new Error('Paste the return code first.');
    const answer = await requestService('/auth/v1/token?grant_type=pkce', 'POST', { auth_code: pasted, code_verifier: pending.verifier });
    signInState.destination = 'Profile';
    await signedIn(answer);
  }, error);
  body.append(
    el('p', 'dialog-note', 'Open the provider in your browser. After signing in, copy the return code and paste it here.'),
    open, code.wrap, error, finish,
  );
}

export async function signedIn(data) {
  rememberSession(data);
  writeLocal('pending', null);
  dismiss();
  try {
    await enterAccount(true);
  } catch {
    net.session = null;
    writeLocal('session', null);
    navigate('Welcome');
    toast('Could not open your library. Check device storage and sign in again.');
  }
}

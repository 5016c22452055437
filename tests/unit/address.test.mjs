// The community's address and key checks, the error shape of failed requests,
// and the token renewal shared by every caller.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceHost, checkKey, serviceError, tokenKeeper } from '../../studio/src/online/address.js';

const ADDRESS = 'Enter your HTTPS Supabase project URL.';
const KEY = 'Use a publishable key or a legacy anon key.';

test('a project address is accepted only as its own origin on the hosted platform', () => {
  const cases = [
    ['https://abcd1234.supabase.co', 'https://abcd1234.supabase.co'],
    ['https://abcd-1234.supabase.co/', 'https://abcd-1234.supabase.co'],
    ['https://ABCD.supabase.co', ADDRESS],
    ['https://abcd.supabase.co//', ADDRESS],
    ['https://abcd.supabase.co/rest/v1', ADDRESS],
    ['https://abcd.supabase.co:443', ADDRESS],
    ['https://abcd.supabase.co:8443', ADDRESS],
    ['https://user@abcd.supabase.co', ADDRESS],
    ['https://abcd.supabase.co?x=1', ADDRESS],
    ['https://abcd.supabase.co#top', ADDRESS],
    ['http://abcd.supabase.co', ADDRESS],
    ['https://a.b.supabase.co', ADDRESS],
    ['https://supabase.co', ADDRESS],
    ['https://abcd.supabase.co.evil.example', ADDRESS],
    ['https://abcd_1.supabase.co', ADDRESS],
    ['abcd.supabase.co', ADDRESS],
    ['not a url', ADDRESS],
  ];
  for (const [typed, expected] of cases) {
    let got;
    try {
      got = serviceHost(typed);
    } catch (error) {
      got = error.message;
    }
    assert.equal(got, expected, typed);
  }
});

const jwt = (payload) => ['e30', Buffer.from(JSON.stringify(payload)).toString('base64url'), 'signature'].join('.');

test('a key is a publishable key or a legacy token whose role is anon', () => {
  const cases = [
    ['sb_publishable_AbC-123_x', true],
    ['sb_publishable_', false],
    ['sb_publishable_has space', false],
    ['sb_secret_abc', false],
    [jwt({ role: 'anon', iss: 'x' }), true],
    // Base64url middles with "-" and "_" and no padding decode as well.
    [jwt({ role: 'anon', note: '>>>???' }), true],
    [jwt({ role: 'service_role' }), false],
    [jwt({ role: 'ANON' }), false],
    ['no-dot-at-all', false],
    ['a.%%%.c', false],
    ['a.bm90IGpzb24.c', false],
  ];
  for (const [key, ok] of cases) {
    let message = null;
    try {
      checkKey(key);
    } catch (error) {
      message = error.message;
    }
    assert.equal(message, ok ? null : KEY, key);
  }
});

test('a failed answer becomes a sentence, a status and the service\'s code', () => {
  const cases = [
    [{ msg: 'Token has expired or is invalid', error_code: 'otp_expired' }, 'Token has expired or is invalid', 'otp_expired'],
    [{ error_description: 'Invalid Refresh Token', code: 400 }, 'Invalid Refresh Token', ''],
    [{ message: 'duplicate key value', code: '23505' }, 'duplicate key value', '23505'],
    [{ msg: '  ', message: 'Second', error_code: '', code: 'PGRST116' }, 'Second', 'PGRST116'],
    [null, 'The studio service could not complete this request.', ''],
  ];
  for (const [answer, message, code] of cases) {
    const error = serviceError(409, answer);
    assert.deepEqual([error.message, error.status, error.code], [message, 409, code]);
  }
});

function keeper(session, { fail = false } = {}) {
  const state = { session, renewals: 0, clock: 1_000_000 };
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const token = tokenKeeper({
    current: () => state.session,
    renew: async (asked) => {
      state.renewals += 1;
      await gate;
      if (fail) throw new Error('Invalid Refresh Token');
      return { access_token: `${asked.refresh}-new`, expires_in: 3600 };
    },
    remember: (answer) => {
      state.session = { ...state.session, access: answer.access_token, expires: state.clock + answer.expires_in * 1000 };
      return state.session;
    },
    now: () => state.clock,
  });
  return { state, token, release };
}

test('twenty callers share one renewal; a fresh token needs none', async () => {
  const fresh = keeper({ access: 'a', refresh: 'r', expires: 1_000_000 + 120_000 });
  assert.equal(await fresh.token(), 'a');
  assert.equal(fresh.state.renewals, 0);

  const { state, token, release } = keeper({ access: 'a', refresh: 'r', expires: 1_000_000 + 59_000 });
  const waiting = Array.from({ length: 20 }, () => token());
  release();
  assert.deepEqual(new Set(await Promise.all(waiting)), new Set(['r-new']));
  assert.equal(state.renewals, 1);
  assert.equal(await token(), 'r-new', 'the renewed token is kept');
});

test('a renewal is dropped when the account changed meanwhile, and a failed one changes nothing', async () => {
  const changed = keeper({ access: 'a', refresh: 'r', expires: 0 });
  const asked = changed.token();
  changed.state.session = { access: 'b', refresh: 'other', expires: 0 };
  changed.release();
  await assert.rejects(asked, { message: 'The account has changed.' });
  assert.equal(changed.state.session.access, 'b', 'the other account\'s session is left alone');

  const failing = keeper({ access: 'a', refresh: 'r', expires: 0 }, { fail: true });
  const first = failing.token();
  failing.release();
  await assert.rejects(first, { message: 'Invalid Refresh Token' });
  assert.equal(failing.state.session.access, 'a');
  await assert.rejects(failing.token());
  assert.equal(failing.state.renewals, 2, 'the next call tries again');

  await assert.rejects(keeper(null).token(), { message: 'Sign in to publish your work.' });
});

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { startService, routeTo } from './service.mjs';
import { call } from './call.mjs';

let service;
before(async () => {
  service = await startService({ redirectUrls: ['https://return.example.test/'], providers: { google: true, discord: false } });
});
after(() => service?.stop());

const sendCode = (email) => call(service, 'POST', '/auth/v1/otp', { body: { email, create_user: true } });
const verify = (email, token) => call(service, 'POST', '/auth/v1/verify', { body: { email, token, type: 'email' } });
const renew = (refresh) => call(service, 'POST', '/auth/v1/token?grant_type=refresh_token', { body: { refresh_token: refresh } });
const claimsOf = (jwt) => JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString());
const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

test('code sign-in: send, resend inside a minute, wrong code, right code', async () => {
  const email = 'maker@example.test';
  const steps = [
    { what: 'first send', run: () => sendCode(email), status: 200, body: {} },
    {
      what: 'resend inside a minute', run: () => sendCode(email), status: 429,
      body: { code: 429, error_code: 'over_email_send_rate_limit', msg: /^For security purposes, you can only request this after \d+ seconds\.$/ },
    },
    { what: 'wrong code', run: () => verify(email, '000000x'), status: 403, body: { code: 403, error_code: 'otp_expired', msg: 'Token has expired or is invalid' } },
  ];
  for (const step of steps) {
    const answer = await step.run();
    assert.equal(answer.status, step.status, step.what);
    for (const [field, expected] of Object.entries(step.body)) {
      if (expected instanceof RegExp) assert.match(answer.body[field], expected, step.what);
      else assert.equal(answer.body[field], expected, step.what);
    }
    assert.equal(Object.keys(answer.body).length, Object.keys(step.body).length, step.what);
  }

  const first = service.codes.get(email);
  assert.match(first, /^\d{6}$/);
  service.advance(61);
  assert.equal((await sendCode(email)).status, 200, 'a minute later a new code is sent');
  const newest = service.codes.get(email);
  if (newest !== first) assert.equal((await verify(email, first)).status, 403, 'only the newest code works');

  const signedIn = await verify(email, newest);
  assert.equal(signedIn.status, 200);
  const { access_token: access, refresh_token: refresh, expires_in: expiresIn, user } = signedIn.body;
  assert.ok(refresh);
  assert.equal(expiresIn, 3600);
  const { rows } = await service.db.query('select id from auth.users where email = $1', [email]);
  assert.equal(user.id, rows[0].id);
  const claims = claimsOf(access);
  assert.deepEqual([claims.sub, claims.role, claims.email], [user.id, 'authenticated', email]);
  assert.ok(claims.exp > claims.iat);
  assert.equal((await verify(email, newest)).status, 403, 'a code works once');
});

test('an address that may not sign up gets no code', async () => {
  const answer = await call(service, 'POST', '/auth/v1/otp', { body: { email: 'nobody@example.test', create_user: false } });
  assert.equal(answer.status, 422);
  assert.equal(answer.body.error_code, 'otp_disabled');
  assert.equal(service.codes.has('nobody@example.test'), false);
});

test('a refresh token renews once; presenting it again ends the session', async () => {
  const session = await service.signIn('renew@example.test');
  const renewed = await renew(session.refresh_token);
  assert.equal(renewed.status, 200);
  assert.notEqual(renewed.body.refresh_token, session.refresh_token);
  assert.equal(renewed.body.user.id, session.user.id);

  const cases = [
    { what: 'the used token', token: session.refresh_token, code: 'refresh_token_already_used', msg: 'Invalid Refresh Token: Already Used' },
    { what: 'its successor, after the reuse', token: renewed.body.refresh_token, code: 'refresh_token_not_found', msg: 'Invalid Refresh Token: Refresh Token Not Found' },
    { what: 'an unknown token', token: 'nonsense', code: 'refresh_token_not_found', msg: 'Invalid Refresh Token: Refresh Token Not Found' },
  ];
  for (const { what, token, code, msg } of cases) {
    const answer = await renew(token);
    assert.deepEqual([answer.status, answer.body], [400, { code: 400, error_code: code, msg }], what);
  }
});

test('sign-out ends the session: its refresh token no longer renews', async () => {
  const session = await service.signIn('leaver@example.test');
  const other = await service.signIn('leaver@example.test');
  assert.equal((await call(service, 'POST', '/auth/v1/logout?scope=local')).status, 401, 'a bearer token is required');
  assert.equal((await call(service, 'POST', '/auth/v1/logout?scope=local', { token: session.access_token })).status, 204);
  assert.equal((await renew(session.refresh_token)).status, 400);
  assert.equal((await renew(other.refresh_token)).status, 200, 'scope=local leaves the other session');
  const user = await call(service, 'GET', '/auth/v1/user', { token: session.access_token });
  assert.deepEqual([user.status, user.body.error_code], [403, 'session_not_found']);
});

test('provider sign-in: settings, authorize redirect, proof-key exchange', async () => {
  const settings = await call(service, 'GET', '/auth/v1/settings');
  assert.equal(settings.status, 200);
  assert.deepEqual([settings.body.external.google, settings.body.external.discord, settings.body.external.email], [true, false, true]);

  const verifier = base64url(randomBytes(48));
  const challenge = base64url(createHash('sha256').update(verifier).digest());
  const authorize = (provider, redirect = 'https://return.example.test/') =>
    fetch(`${service.url}/auth/v1/authorize?${new URLSearchParams({ provider, redirect_to: redirect, code_challenge: challenge, code_challenge_method: 's256' })}`, { redirect: 'manual' });

  const disabled = await authorize('discord');
  assert.equal(disabled.status, 400);
  assert.equal((await disabled.json()).msg, 'Unsupported provider: Provider is not enabled');

  const unlisted = await authorize('google', 'https://elsewhere.example.test/');
  assert.equal(new URL(unlisted.headers.get('location')).origin, new URL(service.settings.siteUrl).origin, 'an address off the allow-list falls back to the site');

  const answer = await authorize('google');
  assert.equal(answer.status, 302, 'no apikey is needed for the browser visit');
  const location = new URL(answer.headers.get('location'));
  assert.equal(`${location.origin}${location.pathname}`, 'https://return.example.test/');
  const code = location.searchParams.get('code');
  assert.ok(code);

  const exchange = (body) => call(service, 'POST', '/auth/v1/token?grant_type=pkce', { body });
  const cases = [
    { what: 'a wrong verifier', body: { auth_code: code, code_verifier: base64url(randomBytes(48)) }, status: 403, code: 'bad_code_verifier' },
    { what: 'the challenge itself as verifier', body: { auth_code: code, code_verifier: challenge }, status: 403, code: 'bad_code_verifier' },
    { what: 'an unknown code', body: { auth_code: 'f0f0', code_verifier: verifier }, status: 404, code: 'flow_state_not_found' },
    { what: 'no verifier', body: { auth_code: code }, status: 400, code: 'validation_failed' },
  ];
  for (const { what, body, status, code: errorCode } of cases) {
    const refused = await exchange(body);
    assert.deepEqual([refused.status, refused.body.error_code], [status, errorCode], what);
  }
  const signedIn = await exchange({ auth_code: code, code_verifier: verifier });
  assert.equal(signedIn.status, 200, 'a refused verifier leaves the code usable');
  assert.equal(signedIn.body.user.email, 'google.maker@example.test');
  assert.equal((await exchange({ auth_code: code, code_verifier: verifier })).status, 404, 'a code works once');
});

test('routeTo forwards a browser request for the community origin and returns the answer unfollowed', async () => {
  const origin = 'https://abcdefghij.example-platform.test';
  let handler;
  let fulfilled;
  const context = {
    route: async (matcher, fn) => {
      assert.equal(matcher(new URL(`${origin}/auth/v1/settings`)), true);
      assert.equal(matcher(new URL('https://other.example.test/auth/v1/settings')), false);
      handler = fn;
    },
  };
  await routeTo(context, service, origin);
  const browserRequest = (method, address, headers, body = null) => ({
    request: () => ({ url: () => address, method: () => method, allHeaders: async () => headers, postDataBuffer: () => body }),
    fulfill: async (answer) => {
      fulfilled = answer;
    },
  });

  await handler(browserRequest('POST', `${origin}/rest/v1/rpc/ovalune_find_people`,
    { apikey: service.key, 'content-type': 'application/json', host: 'abcdefghij.example-platform.test', origin: 'null' },
    Buffer.from(JSON.stringify({ prefix: 'zz' }))));
  assert.equal(fulfilled.status, 200);
  assert.equal(fulfilled.body.toString(), '[]');
  assert.equal(fulfilled.headers['access-control-allow-origin'], '*');

  await handler(browserRequest('GET', `${origin}/auth/v1/authorize?provider=google&redirect_to=https%3A%2F%2Freturn.example.test%2F`, {}));
  assert.equal(fulfilled.status, 302);
  assert.match(fulfilled.headers.location, /^https:\/\/return\.example\.test\/#access_token=/);
});

test('an access token expires after the configured lifetime', async () => {
  const short = await startService({ accessTokenSeconds: 2 });
  try {
    const session = await short.signIn('brief@example.test');
    assert.equal(session.expires_in, 2);
    const read = () => call(short, 'GET', '/rest/v1/ovalune_usernames?select=username', { token: session.access_token });
    assert.equal((await read()).status, 200);
    short.advance(3);
    const expired = await read();
    assert.deepEqual([expired.status, expired.body.code, expired.body.message], [401, 'PGRST303', 'JWT expired']);
    const renewed = await call(short, 'POST', '/auth/v1/token?grant_type=refresh_token', { body: { refresh_token: session.refresh_token } });
    assert.equal(renewed.status, 200, 'the refresh token outlives the access token');
  } finally {
    await short.stop();
  }
});

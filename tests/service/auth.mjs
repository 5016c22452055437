// The hosted auth endpoints the studio calls, with their status codes and
// error bodies: e-mail codes (kept for the test to read, never mailed),
// verification, single-use refresh tokens, the provider redirect with a
// proof-key exchange, settings, the current user and sign-out.
import { randomUUID } from 'node:crypto';
import { send, bearerOf } from './http.mjs';
import { randomText, randomCode, s256, signToken, readToken } from './tokens.mjs';

const resendSeconds = 60;
const codeSeconds = 3600;
const flowSeconds = 300;
const providers = ['anonymous_users', 'apple', 'azure', 'bitbucket', 'discord', 'facebook', 'figma', 'fly', 'github', 'gitlab', 'google', 'keycloak', 'kakao', 'linkedin_oidc', 'notion', 'phone', 'slack_oidc', 'spotify', 'twitch', 'twitter', 'workos', 'zoom'];
const emailPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

const fail = (res, status, errorCode, msg) => send(res, status, { code: status, error_code: errorCode, msg });

export function createAuth({ pool, clock, secret, url, options }) {
  const codes = new Map(); // address -> newest code
  const sent = new Map(); // address -> { code, at }
  const sessions = new Map(); // session id -> { userId, email, provider, revoked }
  const refreshTokens = new Map(); // token -> { sessionId, used }
  const flows = new Map(); // auth code -> { userId, email, provider, challenge, method, at }
  const enabled = () => ({ email: true, ...options.providers });
  const nowSeconds = () => Math.floor(clock.now() / 1000);

  async function userFor(email, create) {
    const client = await pool.acquire();
    try {
      const found = await client.query('select id, email, created_at from auth.users where email = $1', [email]);
      if (found.rows[0] || !create) return found.rows[0] ?? null;
      const made = await client.query(
        'insert into auth.users (email) values ($1) on conflict (email) do update set email = excluded.email returning id, email, created_at',
        [email]);
      return made.rows[0];
    } finally {
      pool.release(client);
    }
  }

  function userJson(user, provider) {
    const at = new Date(clock.now()).toISOString();
    return {
      id: user.id, aud: 'authenticated', role: 'authenticated', email: user.email, phone: '',
      email_confirmed_at: at, confirmed_at: at, last_sign_in_at: at,
      app_metadata: { provider, providers: [provider] }, user_metadata: {}, identities: [],
      created_at: new Date(user.created_at).toISOString(), updated_at: at, is_anonymous: false,
    };
  }

  function accessToken(user, sessionId) {
    const iat = nowSeconds();
    return signToken(secret, {
      iss: `${url}/auth/v1`, sub: user.id, aud: 'authenticated', exp: iat + options.accessTokenSeconds, iat,
      email: user.email, phone: '', role: 'authenticated', aal: 'aal1', session_id: sessionId, is_anonymous: false,
    });
  }

  function issueRefresh(sessionId) {
    const token = randomText(18);
    refreshTokens.set(token, { sessionId, used: false });
    return token;
  }

  function tokenAnswer(user, sessionId, provider) {
    const access = accessToken(user, sessionId);
    return {
      access_token: access, token_type: 'bearer', expires_in: options.accessTokenSeconds,
      expires_at: nowSeconds() + options.accessTokenSeconds, refresh_token: issueRefresh(sessionId),
      user: userJson(user, provider),
    };
  }

  function startSession(user, provider) {
    const id = randomUUID();
    sessions.set(id, { userId: user.id, email: user.email, provider, revoked: false });
    return tokenAnswer(user, id, provider);
  }

  // The claims of a bearer token whose session still exists, or an error answer.
  function sessionClaims(token) {
    const read = readToken(secret, token, nowSeconds());
    if (read.error) {
      const why = read.error === 'expired' ? 'token has invalid claims: token is expired' : 'signature is invalid';
      return { status: 403, errorCode: 'bad_jwt', msg: `invalid JWT: unable to parse or verify signature, ${why}` };
    }
    if (!read.claims.sub) return { status: 403, errorCode: 'bad_jwt', msg: 'invalid claim: missing sub claim' };
    const session = sessions.get(read.claims.session_id);
    if (!session || session.revoked) {
      return { status: 403, errorCode: 'session_not_found', msg: 'Session from session_id claim in JWT does not exist' };
    }
    return { claims: read.claims };
  }

  async function sendCode(res, body) {
    const email = typeof body?.email === 'string' ? body.email.trim().toLowerCase() : '';
    if (!email || !emailPattern.test(email)) {
      return fail(res, 400, 'validation_failed', 'Unable to validate email address: invalid format');
    }
    const last = sent.get(email);
    const waited = last ? (clock.now() - last.at) / 1000 : Infinity;
    if (waited < resendSeconds) {
      return fail(res, 429, 'over_email_send_rate_limit',
        `For security purposes, you can only request this after ${Math.ceil(resendSeconds - waited)} seconds.`);
    }
    const user = await userFor(email, body.create_user !== false);
    if (!user) return fail(res, 422, 'otp_disabled', 'Signups not allowed for otp');
    const code = randomCode();
    sent.set(email, { code, at: clock.now() });
    codes.set(email, code);
    return send(res, 200, {});
  }

  async function verify(res, body) {
    const email = typeof body?.email === 'string' ? body.email.trim().toLowerCase() : '';
    if (!body?.token || !email) return fail(res, 400, 'validation_failed', 'Only an email address or phone number should be provided on verify');
    if (!['email', 'signup', 'magiclink'].includes(body.type)) return fail(res, 400, 'validation_failed', 'Verify requires a verification type');
    const last = sent.get(email);
    const fresh = last && (clock.now() - last.at) / 1000 < codeSeconds;
    if (!fresh || String(body.token) !== last.code) {
      return fail(res, 403, 'otp_expired', 'Token has expired or is invalid');
    }
    sent.set(email, { code: null, at: last.at });
    codes.delete(email);
    const user = await userFor(email, false);
    return send(res, 200, startSession(user, 'email'));
  }

  async function userById(id) {
    const client = await pool.acquire();
    try {
      return (await client.query('select id, email, created_at from auth.users where id = $1', [id])).rows[0] ?? null;
    } finally {
      pool.release(client);
    }
  }

  async function refresh(res, body) {
    const token = body?.refresh_token;
    if (typeof token !== 'string' || !token) return fail(res, 400, 'validation_failed', 'refresh_token is required');
    const entry = refreshTokens.get(token);
    const session = entry && sessions.get(entry.sessionId);
    if (!entry || !session || session.revoked) {
      return fail(res, 400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    }
    if (entry.used) {
      // A used token presented again means it leaked: the whole session ends.
      session.revoked = true;
      return fail(res, 400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
    }
    entry.used = true;
    const user = await userById(session.userId);
    if (!user) return fail(res, 404, 'user_not_found', 'User from sub claim in JWT does not exist');
    return send(res, 200, tokenAnswer(user, entry.sessionId, session.provider));
  }

  async function exchange(res, body) {
    const code = body?.auth_code;
    const verifier = body?.code_verifier;
    if (typeof code !== 'string' || !code || typeof verifier !== 'string' || !verifier) {
      return fail(res, 400, 'validation_failed', 'invalid request: both auth code and code verifier should be non-empty');
    }
    const flow = flows.get(code);
    if (!flow) return fail(res, 404, 'flow_state_not_found', 'invalid flow state, no valid flow state found');
    if ((clock.now() - flow.at) / 1000 > flowSeconds) {
      flows.delete(code);
      return fail(res, 403, 'flow_state_expired', 'Flow state has expired. Please sign in again.');
    }
    const matches = flow.method === 's256' ? s256(verifier) === flow.challenge : verifier === flow.challenge;
    if (!matches) return fail(res, 403, 'bad_code_verifier', 'code challenge does not match previously saved code verifier');
    flows.delete(code);
    const user = await userFor(flow.email, true);
    return send(res, 200, startSession(user, flow.provider));
  }

  function allowedRedirect(address) {
    return typeof address === 'string' && options.redirectUrls.some((allowed) =>
      allowed.endsWith('**') ? address.startsWith(allowed.slice(0, -2)) : address === allowed);
  }

  // Stands in for the whole provider round trip: the provider "signs in"
  // options.providerEmail and the browser is sent to the return page.
  async function authorize(res, search) {
    const provider = search.get('provider') ?? '';
    if (!enabled()[provider] || provider === 'email') {
      return fail(res, 400, 'validation_failed', 'Unsupported provider: Provider is not enabled');
    }
    const redirect = allowedRedirect(search.get('redirect_to')) ? search.get('redirect_to') : options.siteUrl;
    const challenge = search.get('code_challenge');
    const method = (search.get('code_challenge_method') ?? '').toLowerCase();
    const email = typeof options.providerEmail === 'function' ? options.providerEmail(provider) : options.providerEmail;
    const target = new URL(redirect);
    if (challenge) {
      if (method !== 's256' && method !== 'plain') return fail(res, 400, 'validation_failed', `unsupported code_challenge method "${search.get('code_challenge_method') ?? ''}"`);
      if (challenge.length < 43 || challenge.length > 128) return fail(res, 400, 'validation_failed', 'code challenge has to be between 43 and 128 characters');
      const code = randomUUID();
      flows.set(code, { email, provider, challenge, method, at: clock.now() });
      target.searchParams.set('code', code);
    } else {
      const answer = startSession(await userFor(email, true), provider);
      target.hash = new URLSearchParams({
        access_token: answer.access_token, expires_at: String(answer.expires_at), expires_in: String(answer.expires_in),
        refresh_token: answer.refresh_token, token_type: 'bearer',
      }).toString();
    }
    res.writeHead(302, { Location: target.toString(), 'Content-Length': 0 });
    res.end();
  }

  function settings(res) {
    const on = enabled();
    const external = Object.fromEntries(providers.map((name) => [name, Boolean(on[name])]));
    external.email = Boolean(on.email);
    return send(res, 200, {
      external, disable_signup: false, mailer_autoconfirm: false, phone_autoconfirm: false,
      sms_provider: '', saml_enabled: false,
    });
  }

  function withSession(req, res, work) {
    const token = bearerOf(req);
    if (!token) return fail(res, 401, 'no_authorization', 'This endpoint requires a Bearer token');
    const checked = sessionClaims(token);
    if (checked.errorCode) return fail(res, checked.status, checked.errorCode, checked.msg);
    return work(checked.claims);
  }

  async function handle(req, res, path, search, body) {
    const route = `${req.method} ${path}`;
    if (route === 'POST /otp') return sendCode(res, body);
    if (route === 'POST /verify') return verify(res, body);
    if (route === 'POST /token') {
      const grant = search.get('grant_type');
      if (grant === 'refresh_token') return refresh(res, body);
      if (grant === 'pkce') return exchange(res, body);
      return fail(res, 400, 'validation_failed', 'unsupported_grant_type');
    }
    if (route === 'GET /settings') return settings(res);
    if (route === 'GET /authorize') return authorize(res, search);
    if (route === 'GET /user') {
      return withSession(req, res, async (claims) => {
        const user = await userFor(claims.email, false);
        return send(res, 200, userJson(user, sessions.get(claims.session_id).provider));
      });
    }
    if (route === 'POST /logout') {
      return withSession(req, res, (claims) => {
        const scope = search.get('scope') ?? 'global';
        if (!['global', 'local', 'others'].includes(scope)) return fail(res, 400, 'validation_failed', 'Unsupported logout scope');
        for (const [id, session] of sessions) {
          const own = id === claims.session_id;
          if (session.userId === claims.sub && (scope === 'global' || (scope === 'local') === own)) session.revoked = true;
        }
        res.writeHead(204);
        res.end();
      });
    }
    return send(res, 404, { code: 404, error_code: 'not_found', msg: 'Not Found' });
  }

  async function mintSession(email, provider = 'email') {
    return startSession(await userFor(email.trim().toLowerCase(), true), provider);
  }

  return { handle, codes, mintSession, sessionClaims };
}

// A local stand-in of the hosted service for tests: the auth endpoints, the
// REST layer and the studio media function over a throw-away database with
// the real schema applied. It listens on 127.0.0.1 only, makes no outside
// request and sends no mail: the codes it "sent" are kept for the test.
import { createServer } from 'node:http';
import { startDatabase } from '../schema/database.mjs';
import { createAuth } from './auth.mjs';
import { createMedia } from './media.mjs';
import { loadSchemaCache, planRequest, runPlan } from './rest.mjs';
import { RestError } from './rest-grammar.mjs';
import { preflight, send, readBody, parseJson, bearerOf } from './http.mjs';
import { randomBytes } from 'node:crypto';
import { randomText, signToken, readToken } from './tokens.mjs';

// A few connections shared by concurrent requests; each request holds one
// for its whole transaction.
function createPool(connect, size = 4) {
  const idle = [];
  const waiting = [];
  let opened = 0;
  return {
    async acquire() {
      if (idle.length) return idle.pop();
      if (opened < size) {
        opened++;
        return connect();
      }
      return new Promise((resolve) => waiting.push(resolve));
    },
    release(client) {
      const next = waiting.shift();
      if (next) next(client);
      else idle.push(client);
    },
  };
}

const defaults = {
  accessTokenSeconds: 3600,
  providers: { google: true, discord: true },
  providerEmail: (provider) => `${provider}.maker@example.test`,
  redirectUrls: [],
  siteUrl: 'https://ovalune-return.example.test/',
};

// The gateway's key check; the browser's visit to /authorize carries none.
function keyProblem(req, search, keys) {
  const key = req.headers.apikey ?? search.get('apikey');
  if (!key) return { message: 'No API key found in request', hint: 'No `apikey` request header or url param was found.' };
  if (!keys.includes(key)) return { message: 'Invalid API key', hint: 'Double check the project API key.' };
  return null;
}

export async function startService(options = {}) {
  const settings = { ...defaults, ...options };
  const database = await startDatabase();
  const pool = createPool(() => database.connect());
  const secret = randomBytes(32);
  const clock = { offset: 0, now: () => Date.now() + clock.offset };
  const key = `sb_publishable_${randomText(24)}`;
  const anonKey = signToken(secret, { iss: 'stand-in', role: 'anon', iat: 0, exp: 4102444800 });
  let cache;
  const reloadSchema = async () => {
    const client = await pool.acquire();
    try {
      cache = await loadSchemaCache(client);
    } finally {
      pool.release(client);
    }
  };
  await reloadSchema();

  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  const url = `http://127.0.0.1:${port}`;
  const auth = createAuth({ pool, clock, secret, url, options: settings });
  // The real studio media function, asking this stand-in as it asks the hosted service.
  const media = createMedia({ url, key, auth, env: settings.mediaEnv });

  // Who the REST layer runs a request as: anonymous without a user token.
  function caller(req) {
    const token = bearerOf(req);
    if (!token || token === key) return { who: { role: 'anon', claims: { role: 'anon' } } };
    const read = readToken(secret, token, Math.floor(clock.now() / 1000));
    const role = read.claims?.role;
    if (read.error === 'expired') return { error: new RestError(401, 'PGRST303', 'JWT expired') };
    if (read.error || (role !== 'anon' && role !== 'authenticated')) {
      return { error: new RestError(401, 'PGRST301', 'JWSError JWSInvalidSignature') };
    }
    return { who: { role, claims: read.claims } };
  }

  async function restLayer(req, res, path, search, text) {
    const found = caller(req);
    if (found.error) {
      return send(res, 401, found.error.body, {
        'WWW-Authenticate': `Bearer error="invalid_token", error_description="${found.error.message}"`,
      });
    }
    const rpc = /^\/rpc\/([^/]+)$/.exec(path);
    const relation = /^\/([^/]+)$/.exec(path);
    if (!rpc && !relation) return send(res, 404, { code: 'PGRST125', details: null, hint: null, message: `Invalid path specified in request URL` });
    const body = parseJson(text);
    const client = await pool.acquire();
    try {
      if (body instanceof Error) throw new RestError(400, 'PGRST102', 'Empty or invalid json', body.message);
      const target = { rpc: Boolean(rpc), name: decodeURIComponent((rpc ?? relation)[1]) };
      const plan = planRequest({ method: req.method, target, search, headers: req.headers, body, cache });
      const answer = await runPlan(client, plan, found.who);
      const out = req.method === 'HEAD' ? '' : answer.text;
      if (out === undefined) {
        res.writeHead(answer.status, { 'Access-Control-Allow-Origin': '*', ...answer.headers, 'Content-Length': 0 });
        return res.end();
      }
      return send(res, answer.status, out ?? 'null', { 'Content-Type': 'application/json; charset=utf-8', ...answer.headers });
    } catch (error) {
      if (!(error instanceof RestError)) throw error;
      const extra = error.status === 401 ? { 'WWW-Authenticate': 'Bearer' } : {};
      return send(res, error.status, error.body, extra);
    } finally {
      pool.release(client);
    }
  }

  async function handle(req, res) {
    const address = new URL(req.url, url);
    const { pathname: path, searchParams: search } = address;
    if (req.method === 'OPTIONS') return preflight(req, res);
    const text = await readBody(req);
    const prefix = /^\/(auth|rest|functions)\/v1(\/.*)?$/.exec(path);
    if (!prefix) return send(res, 404, { message: 'no Route matched with those values' });
    const [, area, route = '/'] = prefix;
    const open = area === 'functions' || (area === 'auth' && req.method === 'GET' && route === '/authorize');
    const problem = open ? null : keyProblem(req, search, [key, anonKey]);
    if (problem) return send(res, 401, problem);
    if (area === 'rest') return restLayer(req, res, route, search, text);
    const body = parseJson(text);
    if (area === 'functions') return media.handle(req, res, route.slice(1), text);
    if (body instanceof Error) return send(res, 400, { code: 400, error_code: 'bad_json', msg: 'Could not parse request body as JSON' });
    return auth.handle(req, res, route, search, body);
  }

  server.on('request', (req, res) => {
    handle(req, res).catch((error) => {
      if (!res.headersSent) send(res, 500, { message: `The stand-in failed: ${error.message}` });
      else res.destroy();
    });
  });

  return {
    url,
    port,
    key,
    anonKey,
    codes: auth.codes,
    db: database.admin,
    database,
    media: media.state,
    mediaEnv: media.environment,
    settings,
    // Moves the stand-in's own clock (codes, resend waits, token expiry).
    advance(seconds) {
      clock.offset += seconds * 1000;
    },
    // A session for an address without the e-mail round trip: the token answer.
    signIn: (email) => auth.mintSession(email),
    reloadSchema,
    async stop() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      await database.stop();
    },
  };
}

const hopHeaders = new Set(['host', 'connection', 'keep-alive', 'transfer-encoding', 'content-length', 'upgrade', 'expect', 'content-encoding']);

// Forwards the browser's requests for origin (the community address the
// studio is configured with) to the stand-in and hands its answers back.
export async function routeTo(context, service, origin) {
  const base = new URL(origin).origin;
  await context.route((address) => address.origin === base, async (route) => {
    const request = route.request();
    const address = new URL(request.url());
    const headers = Object.fromEntries(Object.entries(await request.allHeaders()).filter(([name]) => !hopHeaders.has(name.toLowerCase())));
    const body = request.postDataBuffer();
    const answer = await fetch(`${service.url}${address.pathname}${address.search}`, {
      method: request.method(), headers, body: body ?? undefined, redirect: 'manual',
    });
    const answerHeaders = {};
    answer.headers.forEach((value, name) => {
      if (!hopHeaders.has(name)) answerHeaders[name] = value;
    });
    await route.fulfill({ status: answer.status, headers: answerHeaders, body: Buffer.from(await answer.arrayBuffer()) });
  });
}

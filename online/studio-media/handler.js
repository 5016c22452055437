// The studio media function: cloud narration and profile-picture checks for
// signed-in members of the community. A plain fetch handler (a Request in, a
// Response out), so the edge runtime serves it (index.ts) and node's tests run
// it as it is. Every request proves its caller with the auth service, spends
// the caller's daily allowance through ovalune_use_media as that caller, and
// only then asks a provider. The provider keys live in the function's
// environment and never leave it: answers carry our own sentences only.

/* global fetch, Response, AbortSignal, URL */

// The studio's cloud voices and the provider's voices that speak them.
export const voices = Object.freeze({
  'eleven/george': 'JBFqnCBsd6RMkjVDRZzb',
  'eleven/sarah': 'EXAVITQu4vr4xnSDxMaL',
  'eleven/roger': 'CwhRBWXzGAHq8TQ4Fs17',
  'eleven/laura': 'FGY2WhTYpPnrIDTdsKH5',
  'eleven/river': 'SAz9YHcvj6GT2YYXdXww',
  'eleven/charlie': 'IKne3meq5aSn9XLyUdCD',
  'eleven/lily': 'pFZP5JQG7iQjIQuC4Bku',
});

// The most characters one speech request may carry; the allowance refuses more.
export const MAX_SPEECH = 2000;
// A provider that has not answered by then is given up.
const PROVIDER_WAIT = 25_000;
// The auth service and the database answer quickly or not at all.
const SERVICE_WAIT = 10_000;

const JPEG_URL = /^data:image\/jpeg;base64,[A-Za-z0-9+/]+={0,2}$/;

// The page runs from a file or any origin, and sends no cookies.
const cors = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Headers': 'authorization, apikey, content-type, x-client-info',
  'Access-Control-Allow-Methods': 'POST, OPTIONS',
};

function answer(status, body) {
  return new Response(JSON.stringify(body), {
    status,
    headers: { ...cors, 'Content-Type': 'application/json; charset=utf-8' },
  });
}

const refuse = (status, message) => answer(status, { message });

const refusals = {
  notSetUp: [503, 'Studio media is not set up on this community yet. Check the online setup guide in Settings → Account.'],
  signIn: [401, 'Sign in again to use studio media.'],
  authDown: [503, 'Studio media could not check your sign-in. Try again in a moment.'],
  badJson: [400, 'Send a JSON request.'],
  badAction: [400, 'Unknown studio media action.'],
  badVoice: [400, 'Choose one of the studio cloud voices.'],
  noText: [400, 'Send some text to read aloud.'],
  tooLong: [400, `Send at most ${MAX_SPEECH} characters at a time.`],
  badImage: [400, 'Send the picture as a JPEG data URL.'],
  allowance: [503, 'The daily allowance could not be checked. Run the updated schema.sql.'],
  speechSpent: [429, 'Today’s narration allowance is used up. Try again tomorrow or choose a device voice.'],
  avatarSpent: [429, 'Today’s picture checks are used up. Try again tomorrow.'],
  voiceFailed: [502, 'The voice service could not read this passage. Try again later.'],
  checkFailed: [502, 'The picture check is unavailable right now. Your picture was not changed.'],
};

class Refusal extends Error {
  constructor([status, message]) {
    super(message);
    this.status = status;
  }
}

const bearer = (request) => /^Bearer\s+(\S+)\s*$/i.exec(request.headers.get('authorization') ?? '')?.[1] ?? null;

// What the request asks for, checked whole before anything is spent.
function readOrder(body) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new Refusal(refusals.badJson);
  if (body.action === 'speech') {
    if (!Object.hasOwn(voices, body.voice)) throw new Refusal(refusals.badVoice);
    if (typeof body.text !== 'string' || body.text.trim() === '') throw new Refusal(refusals.noText);
    // Counted as the allowance counts them: characters, not UTF-16 units.
    const units = [...body.text].length;
    if (units > MAX_SPEECH) throw new Refusal(refusals.tooLong);
    return { kind: 'speech', units, voice: body.voice, text: body.text };
  }
  if (body.action === 'avatar') {
    if (typeof body.image !== 'string' || !JPEG_URL.test(body.image)) throw new Refusal(refusals.badImage);
    return { kind: 'avatar', units: 1, image: body.image };
  }
  throw new Refusal(refusals.badAction);
}

/**
 * The handler. `env(name)` reads the function's environment: SUPABASE_URL and
 * SUPABASE_ANON_KEY (given by the hosted platform), ELEVENLABS_API_KEY and
 * OPENAI_API_KEY (the community's secrets), and optionally ELEVENLABS_URL and
 * OPENAI_URL (the providers' addresses). `send` is the fetch it uses.
 */
export function studioMediaHandler(env, send = fetch) {
  const setting = (name, fallback = '') => String(env(name) ?? '').trim() || fallback;

  async function caller(service, key, token) {
    let reply;
    try {
      reply = await send(`${service}/auth/v1/user`, {
        headers: { apikey: key, Authorization: `Bearer ${token}` },
        signal: AbortSignal.timeout(SERVICE_WAIT),
      });
    } catch {
      throw new Refusal(refusals.authDown);
    }
    if (reply.status === 401 || reply.status === 403 || reply.status === 404) throw new Refusal(refusals.signIn);
    if (!reply.ok) throw new Refusal(refusals.authDown);
    const user = await reply.json().catch(() => null);
    if (typeof user?.id !== 'string' || !user.id) throw new Refusal(refusals.signIn);
    return user.id;
  }

  // Spent as the caller, so the database's own rule decides and counts.
  async function spend(service, key, token, order) {
    let reply;
    try {
      reply = await send(`${service}/rest/v1/rpc/ovalune_use_media`, {
        method: 'POST',
        headers: { apikey: key, Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ kind: order.kind, units: order.units }),
        signal: AbortSignal.timeout(SERVICE_WAIT),
      });
    } catch {
      throw new Refusal(refusals.allowance);
    }
    if (reply.status === 401 || reply.status === 403) throw new Refusal(refusals.signIn);
    if (!reply.ok) throw new Refusal(refusals.allowance);
    const granted = await reply.json().catch(() => null);
    if (granted !== true) throw new Refusal(order.kind === 'speech' ? refusals.speechSpent : refusals.avatarSpent);
  }

  async function speak(order) {
    const base = setting('ELEVENLABS_URL', 'https://api.elevenlabs.io');
    const address = new URL(`/v1/text-to-speech/${voices[order.voice]}`, base);
    address.searchParams.set('output_format', 'mp3_44100_128');
    let reply;
    try {
      reply = await send(address.href, {
        method: 'POST',
        headers: { 'xi-api-key': setting('ELEVENLABS_API_KEY'), 'Content-Type': 'application/json', Accept: 'audio/mpeg' },
        body: JSON.stringify({ text: order.text, model_id: 'eleven_multilingual_v2' }),
        signal: AbortSignal.timeout(PROVIDER_WAIT),
      });
    } catch {
      throw new Refusal(refusals.voiceFailed);
    }
    if (!reply.ok || !(reply.headers.get('content-type') ?? '').includes('audio/mpeg')) {
      await reply.body?.cancel().catch(() => {});
      throw new Refusal(refusals.voiceFailed);
    }
    let audio;
    try {
      audio = await reply.arrayBuffer();
    } catch {
      throw new Refusal(refusals.voiceFailed);
    }
    if (!audio.byteLength) throw new Refusal(refusals.voiceFailed);
    return new Response(audio, { status: 200, headers: { ...cors, 'Content-Type': 'audio/mpeg', 'Cache-Control': 'no-store' } });
  }

  // Approved only when the check answered and flagged nothing: a failed or
  // unreadable check is never an approval.
  async function check(order) {
    const base = setting('OPENAI_URL', 'https://api.openai.com');
    let verdict;
    try {
      const reply = await send(new URL('/v1/moderations', base).href, {
        method: 'POST',
        headers: { Authorization: `Bearer ${setting('OPENAI_API_KEY')}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ model: 'omni-moderation-latest', input: [{ type: 'image_url', image_url: { url: order.image } }] }),
        signal: AbortSignal.timeout(PROVIDER_WAIT),
      });
      if (!reply.ok) throw new Error('refused');
      verdict = await reply.json();
    } catch {
      throw new Refusal(refusals.checkFailed);
    }
    const results = verdict?.results;
    if (!Array.isArray(results) || results.length === 0 || results.some((r) => typeof r?.flagged !== 'boolean')) {
      throw new Refusal(refusals.checkFailed);
    }
    return answer(200, { approved: results.every((r) => r.flagged === false) });
  }

  async function serve(request) {
    if (request.method === 'OPTIONS') return new Response(null, { status: 204, headers: cors });
    if (request.method !== 'POST') return refuse(405, 'Use POST for studio media.');
    const service = setting('SUPABASE_URL').replace(/\/+$/, '');
    const key = setting('SUPABASE_ANON_KEY');
    if (!service || !key) throw new Refusal(refusals.notSetUp);
    const token = bearer(request);
    if (!token) throw new Refusal(refusals.signIn);
    await caller(service, key, token);

    let body;
    try {
      body = JSON.parse(await request.text());
    } catch {
      throw new Refusal(refusals.badJson);
    }
    const order = readOrder(body);
    // Nothing is spent for a provider the community has not set up.
    if (!setting(order.kind === 'speech' ? 'ELEVENLABS_API_KEY' : 'OPENAI_API_KEY')) throw new Refusal(refusals.notSetUp);
    await spend(service, key, token, order);
    return order.kind === 'speech' ? speak(order) : check(order);
  }

  return async function handle(request) {
    try {
      return await serve(request);
    } catch (error) {
      if (error instanceof Refusal) return refuse(error.status, error.message);
      return refuse(500, 'Studio media failed. Try again later.');
    }
  };
}

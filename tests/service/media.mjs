// The studio media function as a community deploys it (online/studio-media),
// run by the stand-in at /functions/v1/studio-media. It asks the stand-in's own
// auth and REST layer over HTTP, as it asks the hosted ones, and reaches two
// stand-in providers through the fetch it is given: a voice service that
// answers a short silent MP3 and a moderation service whose verdict the test
// chooses. Nothing leaves the machine.
import { send } from './http.mjs';
import { studioMediaHandler, voices } from '../../online/studio-media/handler.js';

// The providers' addresses and keys as the function's environment holds them.
export const providerSetup = Object.freeze({
  ELEVENLABS_URL: 'https://voice.stand-in.test',
  OPENAI_URL: 'https://moderation.stand-in.test',
  ELEVENLABS_API_KEY: 'sk_voice_stand_in_9f2c41d7e0b3',
  OPENAI_API_KEY: 'sk-moderation-stand-in-5a7e19c3b2',
});

// Silent MPEG-1 Layer III frames (32 kbit/s, 44.1 kHz, mono): a header, zero
// side information (no coded data, so silence) and zero padding.
export function silentMp3(frames = 20) {
  const frameBytes = 104;
  const bytes = Buffer.alloc(frames * frameBytes);
  for (let i = 0; i < frames; i++) bytes.set([0xff, 0xfb, 0x10, 0xc4], i * frameBytes);
  return bytes;
}

const studioVoice = new Map(Object.entries(voices).map(([id, vendor]) => [vendor, id]));

// `state.approve`: the moderation verdict; `state.fail`: 'voice' or 'check'
// makes that provider fail; `state.requests`: what the function served;
// `state.calls`: what reached a provider.
export function createMedia({ url, key, auth, env = {} }) {
  const state = { approve: true, fail: null, requests: [], calls: [] };
  const environment = { SUPABASE_URL: url, SUPABASE_ANON_KEY: key, ...providerSetup, ...env };

  async function voiceProvider(address, init) {
    const vendor = /^\/v1\/text-to-speech\/([^/]+)$/.exec(address.pathname)?.[1];
    const body = JSON.parse(init.body);
    state.calls.push({ provider: 'voice', voice: studioVoice.get(vendor), text: body.text });
    if (init.headers['xi-api-key'] !== environment.ELEVENLABS_API_KEY) {
      return Response.json({ detail: { status: 'invalid_api_key' } }, { status: 401 });
    }
    if (state.fail === 'voice' || !studioVoice.has(vendor)) {
      return Response.json({ detail: { status: 'voice_unavailable' } }, { status: 500 });
    }
    return new Response(silentMp3(), { headers: { 'Content-Type': 'audio/mpeg' } });
  }

  async function moderationProvider(address, init) {
    const body = JSON.parse(init.body);
    state.calls.push({ provider: 'check', image: body.input?.[0]?.image_url?.url });
    if (init.headers.Authorization !== `Bearer ${environment.OPENAI_API_KEY}`) {
      return Response.json({ error: { message: 'Incorrect API key provided' } }, { status: 401 });
    }
    if (state.fail === 'check') return Response.json({ error: { message: 'The server had an error' } }, { status: 500 });
    return Response.json({ id: 'modr-stand-in', model: body.model, results: [{ flagged: state.approve !== true }] });
  }

  // The providers are answered here; the stand-in's own address goes out as usual.
  function providerFetch(target, init = {}) {
    const address = new URL(target);
    if (address.origin === new URL(environment.ELEVENLABS_URL).origin) return voiceProvider(address, init);
    if (address.origin === new URL(environment.OPENAI_URL).origin) return moderationProvider(address, init);
    return fetch(target, init);
  }

  const serve = studioMediaHandler((name) => environment[name], providerFetch);

  async function handle(req, res, name, text) {
    if (name !== 'studio-media') return send(res, 404, { code: 'NOT_FOUND', message: 'Requested function was not found' });
    const headers = new Headers();
    for (const [header, value] of Object.entries(req.headers)) if (typeof value === 'string') headers.set(header, value);
    const request = new Request(`${url}/functions/v1/${name}`, {
      method: req.method, headers, body: req.method === 'GET' || req.method === 'HEAD' ? undefined : text,
    });
    const answer = await serve(request);
    const bytes = Buffer.from(await answer.arrayBuffer());
    if (answer.status === 200) {
      const order = JSON.parse(text);
      const token = headers.get('authorization')?.replace(/^Bearer\s+/i, '') ?? '';
      const units = order.action === 'speech' ? [...order.text].length : 1;
      state.requests.push({ action: order.action, voice: order.voice, units, user: auth.sessionClaims(token).claims?.sub });
    }
    res.writeHead(answer.status, { ...Object.fromEntries(answer.headers), 'Content-Length': bytes.length });
    res.end(bytes);
  }

  return { handle, state, environment };
}

// The studio media function with stand-in providers: it checks the caller's
// token, spends the daily allowance through the database's own
// ovalune_use_media as that caller, then answers speech with a short silent
// MP3 and a picture check with the verdict the test chose.
import { send, sendBytes, bearerOf } from './http.mjs';

const voices = new Set(['george', 'sarah', 'roger', 'laura', 'river', 'charlie', 'lily'].map((name) => `eleven/${name}`));
const maxCharacters = 2000;

// Silent MPEG-1 Layer III frames (32 kbit/s, 44.1 kHz, mono): a header, zero
// side information (no coded data, so silence) and zero padding.
export function silentMp3(frames = 20) {
  const frameBytes = 104;
  const bytes = Buffer.alloc(frames * frameBytes);
  for (let i = 0; i < frames; i++) bytes.set([0xff, 0xfb, 0x10, 0xc4], i * frameBytes);
  return bytes;
}

const refuse = (res, status, message) => send(res, status, { message });

export function createMedia({ pool, auth }) {
  const state = { approve: true, requests: [] };

  async function spend(claims, kind, units) {
    const client = await pool.acquire();
    try {
      await client.query('begin');
      await client.query('set local role authenticated');
      await client.query("select set_config('request.jwt.claims', $1, true)", [JSON.stringify(claims)]);
      const { rows } = await client.query('select public.ovalune_use_media($1, $2) as granted', [kind, units]);
      await client.query('commit');
      return rows[0].granted === true;
    } catch (error) {
      await client.query('rollback').catch(() => {});
      throw error;
    } finally {
      pool.release(client);
    }
  }

  async function handle(req, res, name, body) {
    if (name !== 'studio-media') return send(res, 404, { code: 'NOT_FOUND', message: 'Requested function was not found' });
    if (req.method !== 'POST') return refuse(res, 405, 'Use POST for studio media.');
    const token = bearerOf(req);
    const checked = token ? auth.sessionClaims(token) : null;
    if (!checked?.claims) return refuse(res, 401, 'Sign in again to use studio media.');
    if (!body || typeof body !== 'object' || Array.isArray(body) || body instanceof Error) {
      return refuse(res, 400, 'Send a JSON request.');
    }

    let kind;
    let units;
    if (body.action === 'speech') {
      if (!voices.has(body.voice)) return refuse(res, 400, 'Choose one of the studio cloud voices.');
      if (typeof body.text !== 'string' || body.text.trim() === '') return refuse(res, 400, 'Send some text to read aloud.');
      units = [...body.text].length;
      if (units > maxCharacters) return refuse(res, 400, `Send at most ${maxCharacters} characters at a time.`);
      kind = 'speech';
    } else if (body.action === 'avatar') {
      const match = typeof body.image === 'string' && /^data:image\/jpeg;base64,([A-Za-z0-9+/]+={0,2})$/.exec(body.image);
      const bytes = match ? Buffer.from(match[1], 'base64') : null;
      if (!bytes || bytes[0] !== 0xff || bytes[1] !== 0xd8) return refuse(res, 400, 'Send the picture as a JPEG data URL.');
      [kind, units] = ['avatar', 1];
    } else {
      return refuse(res, 400, 'Unknown studio media action.');
    }

    let granted;
    try {
      granted = await spend(checked.claims, kind, units);
    } catch {
      return refuse(res, 500, 'The daily allowance could not be checked. Run the updated schema.sql.');
    }
    if (!granted) {
      return refuse(res, 429, kind === 'speech'
        ? 'Today’s narration allowance is used up. Try again tomorrow or choose a device voice.'
        : 'Today’s picture checks are used up. Try again tomorrow.');
    }
    state.requests.push({ action: kind, voice: body.voice, units, user: checked.claims.sub });
    if (kind === 'speech') return sendBytes(res, 200, silentMp3(), 'audio/mpeg');
    return send(res, 200, { approved: state.approve === true });
  }

  return { handle, state };
}

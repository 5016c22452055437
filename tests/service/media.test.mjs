// The studio media function as deployed, run by the stand-in against its auth,
// its database and two stand-in providers: who may use it, what it spends,
// what a failing provider costs, and that the provider keys stay inside.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { startService } from './service.mjs';
import { signToken } from './tokens.mjs';

let service;
// Every answer's text, searched for the provider keys at the end.
const answers = [];
before(async () => {
  service = await startService();
});
after(async () => {
  await service?.stop();
});

// One request as the page sends it; `raw` is sent as the body text as it stands.
async function studioMedia(token, body, raw = JSON.stringify(body)) {
  const reply = await fetch(`${service.url}/functions/v1/studio-media`, {
    method: 'POST',
    headers: { apikey: service.key, 'Content-Type': 'application/json', Origin: 'null', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: raw,
  });
  const bytes = Buffer.from(await reply.arrayBuffer());
  const text = bytes.toString('latin1');
  answers.push(text, JSON.stringify(Object.fromEntries(reply.headers)));
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: reply.status, type: reply.headers.get('content-type') ?? '', cors: reply.headers.get('access-control-allow-origin'), bytes, body: json };
}

// The smallest thing that starts like a JPEG: its start-of-image marker.
const jpeg = `data:image/jpeg;base64,${Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]).toString('base64')}`;
const speech = (text, voice = 'eleven/sarah') => ({ action: 'speech', voice, text });

async function used(owner, kind) {
  const { rows } = await service.db.query('select used from public.ovalune_media_usage where owner = $1 and media_kind = $2', [owner, kind]);
  return rows[0]?.used ?? 0;
}

function setUsed(owner, kind, amount, daysAgo = 0) {
  return service.db.query(
    `insert into public.ovalune_media_usage (owner, media_kind, used_on, used)
     values ($1, $2, (now() at time zone 'UTC')::date - $4::integer, $3)
     on conflict (owner, media_kind) do update set used = excluded.used, used_on = excluded.used_on`,
    [owner, kind, amount, daysAgo]);
}

test('callers without a valid token and requests of the wrong shape are refused, spending nothing', async () => {
  const session = await service.signIn('careful@example.test');
  const gone = await service.signIn('gone@example.test');
  await fetch(`${service.url}/auth/v1/logout?scope=local`, { method: 'POST', headers: { apikey: service.key, Authorization: `Bearer ${gone.access_token}` } });
  // Signed with another project's secret, with every claim a real token has.
  const claims = JSON.parse(Buffer.from(session.access_token.split('.')[1], 'base64url').toString());
  const foreign = signToken(randomBytes(32), claims);
  const calls = service.media.calls.length;

  const cases = [
    { what: 'no token', token: null, body: speech('Hello'), status: 401 },
    { what: 'a token of another project', token: foreign, body: speech('Hello'), status: 401 },
    { what: 'a signed-out session', token: gone.access_token, body: { action: 'avatar', image: jpeg }, status: 401 },
    { what: 'not JSON', raw: '{"action": "speech",', status: 400 },
    { what: 'a JSON list', body: [speech('Hello')], status: 400 },
    { what: 'an unknown action', body: { action: 'video' }, status: 400 },
    { what: 'a voice outside the catalogue', body: speech('Hi', 'eleven/nobody'), status: 400 },
    { what: 'blank text', body: speech('   '), status: 400 },
    { what: 'more than 2000 characters', body: speech('a'.repeat(2001)), status: 400 },
    { what: 'a picture that is not a JPEG', body: { action: 'avatar', image: 'data:image/png;base64,iVBORw0KGgo=' }, status: 400 },
  ];
  for (const c of cases) {
    const reply = await studioMedia(c.token === undefined ? session.access_token : c.token, c.body, c.raw);
    assert.equal(reply.status, c.status, c.what);
    assert.ok(typeof reply.body?.message === 'string' && reply.body.message.length > 0, `${c.what}: a sentence for the user`);
    assert.equal(reply.cors, '*', `${c.what}: readable from the page`);
  }

  // The same token once its hour has passed.
  service.advance(3601);
  try {
    const expired = await studioMedia(session.access_token, speech('Hello'));
    assert.equal(expired.status, 401, 'an expired token');
  } finally {
    service.advance(-3601);
  }
  assert.equal(await used(session.user.id, 'speech'), 0);
  assert.equal(await used(session.user.id, 'avatar'), 0);
  assert.equal(service.media.calls.length, calls, 'no provider was asked');
});

test('speech: an MP3 answer, characters spent, refused after the day’s 12,000 and allowed again the next UTC day', async () => {
  const session = await service.signIn('narrator@example.test');
  const owner = session.user.id;
  const first = await studioMedia(session.access_token, speech('Once upon a night, [name] lit the lanterns.'));
  assert.equal(first.status, 200);
  assert.match(first.type, /audio\/mpeg/);
  assert.equal(first.cors, '*');
  assert.deepEqual([first.bytes[0], first.bytes[1] & 0xfe], [0xff, 0xfa], 'an MPEG-1 Layer III frame header');
  assert.equal(await used(owner, 'speech'), 43);
  assert.deepEqual(service.media.calls.at(-1), { provider: 'voice', voice: 'eleven/sarah', text: 'Once upon a night, [name] lit the lanterns.' });
  assert.deepEqual(service.media.requests.at(-1), { action: 'speech', voice: 'eleven/sarah', units: 43, user: owner });

  await setUsed(owner, 'speech', 11_000);
  const steps = [
    { text: 'x'.repeat(1001), status: 429, spent: 11_000 },
    { text: 'ü'.repeat(1000), status: 200, spent: 12_000 },
    { text: 'x', status: 429, spent: 12_000 },
  ];
  for (const step of steps) {
    const calls = service.media.calls.length;
    const reply = await studioMedia(session.access_token, speech(step.text));
    assert.equal(reply.status, step.status, `${step.text.length} characters after ${step.spent}`);
    if (step.status === 429) {
      assert.match(reply.body.message, /allowance/);
      assert.equal(service.media.calls.length, calls, 'a refused request never reaches the provider');
    }
    assert.equal(await used(owner, 'speech'), step.spent);
  }

  await setUsed(owner, 'speech', 12_000, 1);
  const nextDay = await studioMedia(session.access_token, speech('A new day.'));
  assert.equal(nextDay.status, 200, 'yesterday’s count does not hold today');
  assert.equal(await used(owner, 'speech'), 10);
});

test('picture checks: the provider’s verdict, ten a day per account', async () => {
  const [first, second] = [await service.signIn('painter@example.test'), await service.signIn('sculptor@example.test')];
  const check = (session) => studioMedia(session.access_token, { action: 'avatar', image: jpeg });
  try {
    for (const approve of [true, false]) {
      service.media.approve = approve;
      const reply = await check(second);
      assert.deepEqual([reply.status, reply.body], [200, { approved: approve }]);
      assert.equal(service.media.calls.at(-1).image, jpeg, 'the crop is what the provider sees');
    }
    service.media.approve = true;
    for (let i = 1; i <= 10; i++) assert.equal((await check(first)).status, 200, `check ${i}`);
    const eleventh = await check(first);
    assert.equal(eleventh.status, 429);
    assert.match(eleventh.body.message, /picture checks/);
    assert.equal((await check(second)).status, 200, 'another account keeps its own allowance');
  } finally {
    service.media.approve = true;
  }
});

test('a provider that fails or is not set up: no audio, no approval', async () => {
  const session = await service.signIn('unlucky@example.test');
  const owner = session.user.id;
  try {
    // The allowance is spent before the provider is asked, and stays spent.
    service.media.fail = 'voice';
    const silent = await studioMedia(session.access_token, speech('Twelve letters'));
    assert.equal(silent.status, 502);
    assert.doesNotMatch(silent.type, /audio/);
    assert.match(silent.body.message, /voice service/);
    assert.equal(await used(owner, 'speech'), 14);

    service.media.fail = 'check';
    service.media.approve = true;
    const unchecked = await studioMedia(session.access_token, { action: 'avatar', image: jpeg });
    assert.equal(unchecked.status, 502);
    assert.notEqual(unchecked.body.approved, true);
    assert.match(unchecked.body.message, /picture check/);
    assert.equal(await used(owner, 'avatar'), 1);
    service.media.fail = null;

    // Without its key the provider is never asked and nothing is spent.
    for (const [name, body, kind] of [['ELEVENLABS_API_KEY', speech('Unheard'), 'speech'], ['OPENAI_API_KEY', { action: 'avatar', image: jpeg }, 'avatar']]) {
      const kept = service.mediaEnv[name];
      service.mediaEnv[name] = '';
      const before = await used(owner, kind);
      const calls = service.media.calls.length;
      try {
        const reply = await studioMedia(session.access_token, body);
        assert.equal(reply.status, 503, name);
        assert.match(reply.body.message, /not set up/);
        assert.equal(await used(owner, kind), before, `${name}: nothing spent`);
        assert.equal(service.media.calls.length, calls, `${name}: no provider asked`);
      } finally {
        service.mediaEnv[name] = kept;
      }
    }
  } finally {
    service.media.fail = null;
  }
});

test('the provider keys never appear in an answer', () => {
  assert.ok(answers.length > 40, 'every test above kept its answers');
  for (const name of ['ELEVENLABS_API_KEY', 'OPENAI_API_KEY']) {
    const secret = service.mediaEnv[name];
    assert.ok(secret.length > 10);
    assert.ok(answers.every((text) => !text.includes(secret)), `${name} stays inside the function`);
  }
});

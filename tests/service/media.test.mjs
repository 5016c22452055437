import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService } from './service.mjs';
import { call } from './call.mjs';

let service;
before(async () => {
  service = await startService();
});
after(() => service?.stop());

const studioMedia = (token, body) => call(service, 'POST', '/functions/v1/studio-media', { token, body });
// The smallest thing that starts like a JPEG: its start-of-image marker.
const jpeg = `data:image/jpeg;base64,${Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]).toString('base64')}`;
const used = async (owner, kind) => {
  const { rows } = await service.db.query('select used from public.ovalune_media_usage where owner = $1 and media_kind = $2', [owner, kind]);
  return rows[0]?.used ?? 0;
};

test('refusals carry a message and spend nothing', async () => {
  const session = await service.signIn('careful@example.test');
  const gone = await service.signIn('gone@example.test');
  await call(service, 'POST', '/auth/v1/logout?scope=local', { token: gone.access_token });
  const cases = [
    { what: 'no token', token: null, body: { action: 'avatar', image: jpeg }, status: 401 },
    { what: 'a signed-out session', token: gone.access_token, body: { action: 'avatar', image: jpeg }, status: 401 },
    { what: 'an unknown action', body: { action: 'video' }, status: 400 },
    { what: 'a voice outside the catalogue', body: { action: 'speech', voice: 'eleven/nobody', text: 'Hi' }, status: 400 },
    { what: 'more than 2000 characters', body: { action: 'speech', voice: 'eleven/george', text: 'a'.repeat(2001) }, status: 400 },
    { what: 'a picture that is not a JPEG', body: { action: 'avatar', image: 'data:image/png;base64,iVBORw0KGgo=' }, status: 400 },
  ];
  for (const c of cases) {
    const answer = await studioMedia(c.token === undefined ? session.access_token : c.token, c.body);
    assert.equal(answer.status, c.status, c.what);
    assert.equal(typeof answer.body.message, 'string', c.what);
    assert.ok(answer.body.message.length > 0, c.what);
  }
  assert.equal(await used(session.user.id, 'speech'), 0);
  assert.equal(await used(session.user.id, 'avatar'), 0);
});

test('speech: an MP3 answer, characters spent, refused once the day’s allowance is gone', async () => {
  const session = await service.signIn('narrator@example.test');
  const speak = (text) => fetch(`${service.url}/functions/v1/studio-media`, {
    method: 'POST',
    headers: { apikey: service.key, Authorization: `Bearer ${session.access_token}`, 'Content-Type': 'application/json', Origin: 'null' },
    body: JSON.stringify({ action: 'speech', voice: 'eleven/sarah', text }),
  });
  const answer = await speak('Once upon a night, [name] lit the lanterns.');
  assert.equal(answer.status, 200);
  assert.match(answer.headers.get('content-type'), /audio\/mpeg/);
  assert.equal(answer.headers.get('access-control-allow-origin'), '*');
  const bytes = Buffer.from(await answer.arrayBuffer());
  assert.deepEqual([bytes[0], bytes[1] & 0xfe], [0xff, 0xfa], 'an MPEG-1 Layer III frame header');
  assert.equal(await used(session.user.id, 'speech'), 43);

  await service.db.query('update public.ovalune_media_usage set used = 11500 where owner = $1 and media_kind = $2', [session.user.id, 'speech']);
  const steps = [
    { text: 'x'.repeat(501), status: 429, spent: 11500 },
    { text: 'x'.repeat(500), status: 200, spent: 12000 },
    { text: 'x', status: 429, spent: 12000 },
  ];
  for (const step of steps) {
    const reply = await speak(step.text);
    assert.equal(reply.status, step.status, `${step.text.length} characters`);
    if (step.status === 429) assert.match((await reply.json()).message, /allowance/);
    else await reply.arrayBuffer();
    assert.equal(await used(session.user.id, 'speech'), step.spent);
  }
});

test('picture checks: the chosen verdict, ten a day per account', async () => {
  const [first, second] = [await service.signIn('painter@example.test'), await service.signIn('sculptor@example.test')];
  const check = (session) => studioMedia(session.access_token, { action: 'avatar', image: jpeg });
  try {
    for (const approve of [true, false]) {
      service.media.approve = approve;
      const answer = await check(second);
      assert.deepEqual([answer.status, answer.body], [200, { approved: approve }]);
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

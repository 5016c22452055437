import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { startService } from './service.mjs';
import { call } from './call.mjs';

let service;
const tokens = {};
const ids = {};
const work = randomUUID();
const works = '/rest/v1/ovalune_works';
const drafts = '/rest/v1/ovalune_private_drafts';

before(async () => {
  service = await startService();
  for (const name of ['ada', 'bo']) {
    const session = await service.signIn(`${name}@example.test`);
    tokens[name] = session.access_token;
    ids[name] = session.user.id;
  }
  const published = await call(service, 'POST', works, {
    token: tokens.ada, body: { id: work, creator: 'Ada', title: 'Lanterns', kind: 'story', document: { title: 'Lanterns', tags: ['night'] } },
  });
  assert.equal(published.status, 201);
  await call(service, 'POST', '/rest/v1/rpc/ovalune_set_username', { token: tokens.ada, body: { desired: 'paper_lantern' } });
});
after(() => service?.stop());

const run = ({ as, method, path, body, prefer, accept }) =>
  call(service, method, path, { body, token: as && tokens[as], headers: { ...(prefer ? { Prefer: prefer } : {}), ...(accept ? { Accept: accept } : {}) } });

const denied = (table, kind = 'table') => ({ code: '42501', details: null, hint: null, message: `permission denied for ${kind} ${table}` });

test('privileges and row rules are the database’s own, with the REST layer’s statuses', async () => {
  const cases = [
    {
      what: 'anonymous insert', method: 'POST', path: works,
      body: { id: randomUUID(), creator: 'Anon', title: 'T', kind: 'story', document: {} },
      status: 401, body_: denied('ovalune_works'),
    },
    {
      what: 'insert that sets owner', as: 'bo', method: 'POST', path: works,
      body: { id: randomUUID(), owner: null, creator: 'Bo', title: 'T', kind: 'story', document: {} },
      status: 403, body_: denied('ovalune_works'),
    },
    {
      what: 'unique violation', as: 'ada', method: 'POST', path: works,
      body: { id: work, creator: 'Ada', title: 'Again', kind: 'story', document: {} },
      status: 409, body_: { code: '23505', details: null, hint: null, message: 'duplicate key value violates unique constraint "ovalune_works_pkey"' },
    },
    {
      what: 'check violation', as: 'ada', method: 'POST', path: works,
      body: { id: randomUUID(), creator: '', title: 'T', kind: 'story', document: {} },
      status: 400, code: '23514',
    },
    { what: 'update of another account’s row', as: 'bo', method: 'PATCH', path: `${works}?id=eq.${work}`, body: { title: 'Mine now' }, status: 204, text: '' },
    { what: 'the same, asking for rows', as: 'bo', method: 'PATCH', path: `${works}?id=eq.${work}`, body: { title: 'Mine now' }, prefer: 'return=representation', status: 200, body_: [] },
    { what: 'delete of another account’s row', as: 'bo', method: 'DELETE', path: `${works}?id=eq.${work}`, status: 204, text: '' },
    { what: 'anonymous read of private drafts', method: 'GET', path: drafts, status: 401, body_: denied('ovalune_private_drafts') },
    { what: 'signed-in read of the usage table', as: 'ada', method: 'GET', path: '/rest/v1/ovalune_media_usage', status: 403, body_: denied('ovalune_media_usage') },
    { what: 'a volatile function called by GET', as: 'ada', method: 'GET', path: '/rest/v1/rpc/ovalune_use_media?kind=speech&units=1', status: 405, code: '25006' },
    { what: 'anonymous call of a signed-in function', method: 'POST', path: '/rest/v1/rpc/ovalune_set_username', body: { desired: 'someone' }, status: 401, body_: denied('ovalune_set_username', 'function') },
  ];
  for (const c of cases) {
    const answer = await run(c);
    assert.equal(answer.status, c.status, c.what);
    if (c.body_) assert.deepEqual(answer.body, c.body_, c.what);
    if (c.code) assert.equal(answer.body.code, c.code, c.what);
    if (c.text !== undefined) assert.equal(answer.text, c.text, c.what);
    if (c.status === 401) assert.equal(answer.headers.get('www-authenticate'), 'Bearer', c.what);
  }
  const { rows } = await service.db.query('select title from public.ovalune_works where id = $1', [work]);
  assert.deepEqual(rows, [{ title: 'Lanterns' }], 'the refused writes changed nothing');
});

test('private snapshots: duplicates ignored, only inserted rows returned, each reads only their own', async () => {
  const store = (as, rows, ret) => run({
    as, method: 'POST', path: `${drafts}?on_conflict=owner,id`, body: rows, prefer: `resolution=ignore-duplicates,return=${ret}`,
  });
  const first = await store('ada', [{ id: 'a1', document: { v: 1 } }], 'minimal');
  assert.deepEqual([first.status, first.text], [201, '']);

  const again = await store('ada', [{ id: 'a1', document: { v: 2 } }, { id: 'a2', document: { v: 1 } }], 'representation');
  assert.equal(again.status, 201);
  assert.deepEqual(again.body.map((row) => [row.id, row.owner, row.document]), [['a2', ids.ada, { v: 1 }]]);

  const sameIdOtherOwner = await store('bo', [{ id: 'a1', document: { v: 9 } }], 'representation');
  assert.deepEqual(sameIdOtherOwner.body.map((row) => row.owner), [ids.bo], 'the key is the owner and id together');

  const cases = [
    { as: 'ada', query: `select=id&owner=eq.${ids.ada}&order=id.asc`, ids: ['a1', 'a2'] },
    { as: 'ada', query: `select=id&owner=eq.${ids.ada}&order=id.asc&limit=1&id=gt.a1`, ids: ['a2'] },
    { as: 'bo', query: `select=id&owner=eq.${ids.ada}`, ids: [] },
    { as: 'bo', query: 'select=id', ids: ['a1'] },
  ];
  for (const c of cases) {
    const answer = await run({ as: c.as, method: 'GET', path: `${drafts}?${c.query}` });
    assert.equal(answer.status, 200, c.query);
    assert.deepEqual(answer.body.map((row) => row.id), c.ids, `${c.as}: ${c.query}`);
  }
  const stored = await service.db.query("select document from public.ovalune_private_drafts where owner = $1 and id = 'a1'", [ids.ada]);
  assert.deepEqual(stored.rows[0].document, { v: 1 }, 'a snapshot is never overwritten');
});

test('functions: answers as JSON, exceptions passed through with their message', async () => {
  const cases = [
    { what: 'people search', method: 'POST', path: '/rest/v1/rpc/ovalune_find_people', body: { prefix: 'pa' }, status: 200, answer: [{ username: 'paper_lantern' }] },
    { what: 'a scalar answer', as: 'bo', method: 'POST', path: '/rest/v1/rpc/ovalune_username_available', body: { desired: 'Paper_Lantern' }, status: 200, answer: false },
    { what: 'a set filtered and ordered by the URL', method: 'POST', path: '/rest/v1/rpc/ovalune_find_people?username=like.*x*', body: { prefix: 'pa' }, status: 200, answer: [] },
    {
      what: 'a raised exception', as: 'bo', method: 'POST', path: '/rest/v1/rpc/ovalune_set_username', body: { desired: 'paper_lantern' },
      status: 400, answer: { code: 'P0001', details: null, hint: null, message: 'That username is already taken. Try another.' },
    },
    {
      what: 'a function that does not exist', method: 'POST', path: '/rest/v1/rpc/ovalune_missing', body: { a: 1 },
      status: 404, code: 'PGRST202',
    },
    { what: 'arguments the function does not take', method: 'POST', path: '/rest/v1/rpc/ovalune_find_people', body: { start: 'pa' }, status: 404, code: 'PGRST202' },
  ];
  for (const c of cases) {
    const answer = await run(c);
    assert.equal(answer.status, c.status, c.what);
    if ('answer' in c) assert.deepEqual(answer.body, c.answer, c.what);
    if (c.code) assert.equal(answer.body.code, c.code, c.what);
  }
  const changed = await run({ as: 'bo', method: 'POST', path: '/rest/v1/rpc/ovalune_set_username', body: { desired: 'Bo_Lantern' } });
  assert.equal(changed.body.username, 'bo_lantern');
  assert.ok(!Number.isNaN(Date.parse(changed.body.changed_at)));
});

test('the URL grammar: select, filters, order, limit, singular answers', async () => {
  for (const [title, kind] of [['Alpha', 'animation'], ['beta', 'story'], ['Gamma, with comma', 'story']]) {
    const answer = await run({ as: 'bo', method: 'POST', path: works, body: { id: randomUUID(), creator: 'Bo', title, kind, document: { title } } });
    assert.equal(answer.status, 201);
  }
  const titles = (answer) => answer.body.map((row) => row.title);
  const cases = [
    { query: 'select=title&order=title.asc', titles: ['Alpha', 'Gamma, with comma', 'Lanterns', 'beta'] },
    { query: 'select=title&order=title.desc&limit=2&offset=1', titles: ['Lanterns', 'Gamma, with comma'] },
    { query: 'select=title&kind=eq.story&order=title', titles: ['Gamma, with comma', 'Lanterns', 'beta'] },
    { query: 'select=title&title=ilike.*A*&kind=neq.story', titles: ['Alpha'] },
    { query: 'select=title&title=in.(beta,"Gamma, with comma")&order=title', titles: ['Gamma, with comma', 'beta'] },
    { query: 'select=title&title=not.in.(beta,Alpha,Lanterns)', titles: ['Gamma, with comma'] },
    { query: 'select=title&or=(title.eq.beta,and(kind.eq.animation,creator.eq.Bo))&order=title', titles: ['Alpha', 'beta'] },
    { query: 'select=title&document->>title=eq.beta', titles: ['beta'] },
    { query: 'select=title&title=eq.x%27%3B%20drop%20table%20ovalune_works%3B--', titles: [] },
  ];
  for (const c of cases) {
    const answer = await run({ method: 'GET', path: `${works}?${c.query}` });
    assert.equal(answer.status, 200, c.query);
    assert.deepEqual(titles(answer), c.titles, c.query);
  }

  const renamed = await run({ method: 'GET', path: `${works}?select=name:title,first_tag:document->tags->0&id=eq.${work}` });
  assert.deepEqual(renamed.body, [{ name: 'Lanterns', first_tag: 'night' }]);

  const refusals = [
    { what: 'an unknown column', query: 'select=nope', status: 400, code: '42703' },
    { what: 'a quoted-identifier escape', query: `${encodeURIComponent('id";drop table ovalune_works;--')}=eq.1`, status: 400, code: '42703' },
    { what: 'an unknown operator', query: 'title=near.x', status: 400, code: 'PGRST100' },
    { what: 'a bad limit', query: 'limit=ten', status: 400, code: 'PGRST100' },
    { what: 'a value of the wrong type', query: 'id=eq.not-a-uuid', status: 400, code: '22P02' },
  ];
  for (const r of refusals) {
    const answer = await run({ method: 'GET', path: `${works}?${r.query}` });
    assert.deepEqual([answer.status, answer.body.code], [r.status, r.code], r.what);
  }
  const { rows } = await service.db.query("select count(*)::int as n from pg_tables where tablename = 'ovalune_works'");
  assert.equal(rows[0].n, 1, 'the table survived every attempt');

  const single = (query) => run({ method: 'GET', path: `${works}?${query}`, accept: 'application/vnd.pgrst.object+json' });
  const one = await single(`select=title&id=eq.${work}`);
  assert.deepEqual([one.status, one.body], [200, { title: 'Lanterns' }]);
  const none = await single('select=title&title=eq.none');
  assert.deepEqual([none.status, none.body.code], [406, 'PGRST116']);
  const missing = await run({ method: 'GET', path: '/rest/v1/ovalune_nothing' });
  assert.deepEqual([missing.status, missing.body.code], [404, 'PGRST205']);
});

test('the gateway: keys, tokens and CORS as the hosted service answers them', async () => {
  const cases = [
    { what: 'no key', key: null, status: 401, message: 'No API key found in request' },
    { what: 'a wrong key', key: 'sb_publishable_wrong', status: 401, message: 'Invalid API key' },
    { what: 'a forged token', token: `${tokens.ada.slice(0, -4)}AAAA`, status: 401, code: 'PGRST301' },
    { what: 'the legacy anon key as apikey', key: service.anonKey, status: 200 },
  ];
  for (const c of cases) {
    const answer = await call(service, 'GET', `${works}?select=id`, { key: c.key === undefined ? service.key : c.key, token: c.token });
    assert.equal(answer.status, c.status, c.what);
    if (c.message) assert.equal(answer.body.message, c.message, c.what);
    if (c.code) assert.equal(answer.body.code, c.code, c.what);
    assert.equal(answer.headers.get('access-control-allow-origin'), '*', c.what);
  }

  const preflight = await fetch(`${service.url}${works}?id=eq.${work}`, {
    method: 'OPTIONS',
    headers: { Origin: 'null', 'Access-Control-Request-Method': 'PATCH', 'Access-Control-Request-Headers': 'apikey, authorization, content-type, prefer' },
  });
  assert.equal(preflight.status, 200);
  assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
  assert.match(preflight.headers.get('access-control-allow-methods'), /PATCH/);
  for (const header of ['apikey', 'authorization', 'content-type', 'prefer']) {
    assert.match(preflight.headers.get('access-control-allow-headers'), new RegExp(header));
  }
});

// Who may do what to which table and function: every operation as the row's
// owner, as another account and anonymously, then the same checks with one
// rule broken, to show each check depends on that rule.
import { before, after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startDatabase, actAs, outcome, anonymous, signedIn } from './database.mjs';

const workId = '3f0a4a52-1d5e-4c9b-9a38-2a8e6f1c0b11';

// Each operation as [SQL, params]; "$owner" and "$other" stand for
// the two accounts' ids.
const operations = {
  'works select': ['select id from public.ovalune_works where id = $1', [workId]],
  'works insert': [
    "insert into public.ovalune_works (id, creator, title, kind, document) values (gen_random_uuid(), 'Ana', 'New', 'story', '{}')",
  ],
  'works insert with owner': [
    "insert into public.ovalune_works (id, owner, creator, title, kind, document) values (gen_random_uuid(), $1, 'Ana', 'New', 'story', '{}')",
    ['$owner'],
  ],
  'works update': ["update public.ovalune_works set title = 'Changed' where id = $1", [workId]],
  'works update owner': ['update public.ovalune_works set owner = $1 where id = $2', ['$other', workId]],
  'works update updated_at': ["update public.ovalune_works set updated_at = now() - interval '1 day' where id = $1", [workId]],
  'works delete': ['delete from public.ovalune_works where id = $1', [workId]],

  'drafts select': ["select id from public.ovalune_private_drafts where id = 'draft-1'"],
  'drafts insert': ["insert into public.ovalune_private_drafts (id, document) values ('draft-2', '{}')"],
  'drafts insert with owner': [
    "insert into public.ovalune_private_drafts (owner, id, document) values ($1, 'draft-2', '{}')",
    ['$owner'],
  ],
  // The studio's upload: a snapshot that exists already is kept as it is.
  'drafts insert ignoring duplicates': [
    "insert into public.ovalune_private_drafts (id, document) values ('draft-1', '{\"v\": 2}') on conflict (owner, id) do nothing",
  ],
  'drafts update': ["update public.ovalune_private_drafts set document = '{\"v\": 2}' where id = 'draft-1'"],
  'drafts delete': ["delete from public.ovalune_private_drafts where id = 'draft-1'"],

  'usage select': ['select used from public.ovalune_media_usage'],
  'usage insert': ["insert into public.ovalune_media_usage values ($1, 'avatar', current_date, 1)", ['$owner']],
  'usage update': ['update public.ovalune_media_usage set used = 0'],
  'usage delete': ['delete from public.ovalune_media_usage'],

  'usernames select': ['select username from public.ovalune_usernames where owner = $1', ['$owner']],
  'usernames insert': ["insert into public.ovalune_usernames values ($1, 'taken_now', now())", ['$owner']],
  'usernames update': ["update public.ovalune_usernames set username = 'taken_now'"],
  'usernames delete': ['delete from public.ovalune_usernames'],

  'ovalune_use_media': ["select public.ovalune_use_media('avatar', 1)"],
  'ovalune_set_username': ["select public.ovalune_set_username('fresh_name')"],
  'ovalune_find_people': ["select * from public.ovalune_find_people('pa')"],
  'ovalune_username_available': ["select public.ovalune_username_available('fresh_name')"],
};

// Expected outcome per caller (see outcome() for the words).
const expected = [
  // operation                          owner     other     anonymous
  ['works select',                      1,        1,        1],
  ['works insert',                      1,        1,        'denied'],
  ['works insert with owner',           'denied', 'denied', 'denied'],
  ['works update',                      1,        0,        'denied'],
  ['works update owner',                'denied', 'denied', 'denied'],
  ['works update updated_at',           'denied', 'denied', 'denied'],
  ['works delete',                      1,        0,        'denied'],
  ['drafts select',                     1,        0,        'denied'],
  ['drafts insert',                     1,        1,        'denied'],
  ['drafts insert with owner',          'denied', 'denied', 'denied'],
  ['drafts insert ignoring duplicates', 0,        1,        'denied'],
  ['drafts update',                     'denied', 'denied', 'denied'],
  ['drafts delete',                     'denied', 'denied', 'denied'],
  ['usage select',                      'denied', 'denied', 'denied'],
  ['usage insert',                      'denied', 'denied', 'denied'],
  ['usage update',                      'denied', 'denied', 'denied'],
  ['usage delete',                      'denied', 'denied', 'denied'],
  ['usernames select',                  1,        0,        'denied'],
  ['usernames insert',                  'denied', 'denied', 'denied'],
  ['usernames update',                  'denied', 'denied', 'denied'],
  ['usernames delete',                  'denied', 'denied', 'denied'],
  ['ovalune_use_media',                 1,        1,        'denied'],
  ['ovalune_set_username',              1,        1,        'denied'],
  ['ovalune_find_people',               1,        1,        1],
  ['ovalune_username_available',        1,        1,        'denied'],
];
const callers = ['owner', 'other', 'anonymous'];

// One rule broken at a time, and the check that must then fail.
const brokenRules = [
  ['drop policy "Browse published work" on public.ovalune_works', 'works select', 'anonymous'],
  ['drop policy "Publish own work" on public.ovalune_works', 'works insert', 'owner'],
  ['drop policy "Edit own work" on public.ovalune_works', 'works update', 'owner'],
  ['alter policy "Edit own work" on public.ovalune_works using (true)', 'works update', 'other'],
  ['alter policy "Withdraw own work" on public.ovalune_works using (true)', 'works delete', 'other'],
  ['grant update (owner) on public.ovalune_works to authenticated', 'works update owner', 'owner'],
  ['grant insert on public.ovalune_works to anon', 'works insert', 'anonymous'],
  ['alter policy "Read own private drafts" on public.ovalune_private_drafts using (true)', 'drafts select', 'other'],
  ['drop policy "Claim own private drafts" on public.ovalune_private_drafts', 'drafts insert', 'owner'],
  ['grant update on public.ovalune_private_drafts to authenticated', 'drafts update', 'owner'],
  ['grant select on public.ovalune_media_usage to authenticated', 'usage select', 'owner'],
  ['alter policy "Read own username" on public.ovalune_usernames using (true)', 'usernames select', 'other'],
  ['grant execute on function public.ovalune_use_media(text, integer) to anon', 'ovalune_use_media', 'anonymous'],
  ['revoke execute on function public.ovalune_find_people(text) from anon', 'ovalune_find_people', 'anonymous'],
];

describe('access rules', () => {
  let db;
  let ids;

  before(async () => {
    db = await startDatabase();
    ids = { owner: await db.newUser('owner@example.test'), other: await db.newUser('other@example.test') };
    const seed = [
      "insert into public.ovalune_works (id, owner, creator, title, kind, document, updated_at) values ($2, $1, 'Ana', 'Lanterns', 'story', '{}', '2020-01-01T00:00:00Z')",
      "insert into public.ovalune_private_drafts (owner, id, document) values ($1, 'draft-1', '{\"v\": 1}')",
      "insert into public.ovalune_media_usage values ($1, 'speech', current_date, 100)",
      "insert into public.ovalune_usernames values ($1, 'paper_lantern', '2020-01-01T00:00:00Z')",
    ];
    for (const sql of seed) await db.admin.query(sql, sql.includes('$2') ? [ids.owner, workId] : [ids.owner]);
  });
  after(() => db?.stop());

  const run = (name, caller, breakRule) => {
    const [sql, params = []] = operations[name];
    const who = caller === 'anonymous' ? anonymous : signedIn(ids[caller]);
    const bound = params.map((p) => (p === '$owner' ? ids.owner : p === '$other' ? ids.other : p));
    return actAs(db.admin, who, (client) => outcome(client, sql, bound), {
      before: breakRule && ((client) => client.query(breakRule)),
    });
  };
  const want = (name, caller) => expected.find(([op]) => op === name)[1 + callers.indexOf(caller)];

  for (const [name, ...results] of expected) {
    test(name, async () => {
      for (const [i, caller] of callers.entries()) {
        assert.equal(await run(name, caller), results[i], `${name} as ${caller}`);
      }
    });
  }

  describe('each check fails when its rule is broken', () => {
    for (const [breakRule, name, caller] of brokenRules) {
      test(breakRule, async () => {
        assert.notEqual(await run(name, caller, breakRule), want(name, caller), `${name} as ${caller}`);
      });
    }
  });

  test('updating a work moves updated_at to now, only through the trigger', async () => {
    const touched = (breakRule) =>
      actAs(db.admin, signedIn(ids.owner), async (client) => {
        const { rows } = await client.query(
          "update public.ovalune_works set title = 'Again' where id = $1 returning updated_at = now() as now",
          [workId],
        );
        return rows[0].now;
      }, { before: breakRule && ((client) => client.query(breakRule)) });
    assert.equal(await touched(), true);
    assert.equal(await touched('drop trigger ovalune_touch on public.ovalune_works'), false);
  });

  test('an account deleted takes its rows with it', async () => {
    const counts = async () => {
      const { rows } = await db.admin.query(
        `select (select count(*) from public.ovalune_works where owner = $1)::int
              + (select count(*) from public.ovalune_private_drafts where owner = $1)::int
              + (select count(*) from public.ovalune_media_usage where owner = $1)::int
              + (select count(*) from public.ovalune_usernames where owner = $1)::int as n`,
        [ids.owner],
      );
      return rows[0].n;
    };
    await db.admin.query('begin');
    try {
      assert.equal(await counts(), 4);
      await db.admin.query('delete from auth.users where id = $1', [ids.owner]);
      assert.equal(await counts(), 0);
    } finally {
      await db.admin.query('rollback');
    }
  });
});

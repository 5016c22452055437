// Running the script again over a live installation: every row stays as it
// was, and the rules, trigger and functions are put back as the script says.
// A duplicate username left by an older release stops it with nothing
// changed.
import { before, after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startDatabase, applySchema, actAs, signedIn, anonymous } from './database.mjs';

const tables = ['ovalune_works', 'ovalune_private_drafts', 'ovalune_media_usage', 'ovalune_usernames'];

async function everyRow(client) {
  const dump = {};
  for (const table of tables) {
    const { rows } = await client.query(`select to_jsonb(t) as row from public.${table} as t order by to_jsonb(t)::text`);
    dump[table] = rows.map((r) => r.row);
  }
  return dump;
}

async function installedRules(client) {
  const { rows } = await client.query(
    `select (select array_agg(tablename || ': ' || policyname order by tablename, policyname)
               from pg_policies where schemaname = 'public') as policies,
            (select count(*)::int from pg_trigger where tgname = 'ovalune_touch' and not tgisinternal) as triggers,
            has_column_privilege('authenticated', 'public.ovalune_works', 'owner', 'UPDATE') as owner_writable`,
  );
  return rows[0];
}

describe('running the script again', () => {
  let db;
  let maker;
  let reader;

  before(async () => {
    db = await startDatabase();
    maker = await db.newUser();
    reader = await db.newUser();
    // Rows written the way the studio writes them.
    await actAs(db.admin, signedIn(maker), async (client) => {
      await client.query(
        "insert into public.ovalune_works (id, creator, title, kind, document) values (gen_random_uuid(), 'Ana', 'Lanterns', 'story', '{\"scenes\": []}')",
      );
      await client.query("update public.ovalune_works set title = 'Lanterns at dusk'");
      await client.query("insert into public.ovalune_private_drafts (id, document) values ('local-1', '{\"v\": 1}')");
      await client.query("select public.ovalune_use_media('speech', 1200), public.ovalune_use_media('avatar', 1)");
      await client.query("select public.ovalune_set_username('paper_lantern')");
    }, { commit: true });
    await db.admin.query("insert into public.ovalune_usernames values ($1, '', now() - interval '3 days')", [reader]);
  });
  after(() => db?.stop());

  test('keeps every row and restores the rules, trigger and functions', async () => {
    const rowsBefore = await everyRow(db.admin);
    const rulesBefore = await installedRules(db.admin);
    assert.equal(rowsBefore.ovalune_works.length, 1);
    assert.equal(rowsBefore.ovalune_usernames.length, 2);

    // Drift an owner might have caused by hand.
    await db.admin.query(`
      drop policy "Read own username" on public.ovalune_usernames;
      drop trigger ovalune_touch on public.ovalune_works;
      grant update (owner) on public.ovalune_works to authenticated;
      grant insert on public.ovalune_usernames to anon;
      create or replace function public.ovalune_find_people(prefix text) returns table (username text)
        language sql as $$ select 'wrong'::text $$;`);

    await applySchema(db.admin);

    assert.deepEqual(await everyRow(db.admin), rowsBefore);
    assert.deepEqual(await installedRules(db.admin), rulesBefore);
    assert.deepEqual(rulesBefore.policies, [
      'ovalune_private_drafts: Claim own private drafts',
      'ovalune_private_drafts: Read own private drafts',
      'ovalune_usernames: Read own username',
      'ovalune_works: Browse published work',
      'ovalune_works: Edit own work',
      'ovalune_works: Publish own work',
      'ovalune_works: Withdraw own work',
    ]);
    assert.equal(rulesBefore.triggers, 1);
    assert.equal(rulesBefore.owner_writable, false);
    const { rows } = await db.admin.query(
      `select has_table_privilege('anon', 'public.ovalune_usernames', 'INSERT') as anon_insert,
              has_function_privilege('anon', 'public.ovalune_find_people(text)', 'EXECUTE') as anon_find`,
    );
    assert.deepEqual(rows[0], { anon_insert: false, anon_find: true });
    const found = await actAs(db.admin, anonymous, (client) => client.query("select * from public.ovalune_find_people('paper')"));
    assert.deepEqual(found.rows, [{ username: 'paper_lantern' }]);
  });

  test('a duplicate username from an older release stops it with nothing changed', async () => {
    // An older release had no unique index.
    await db.admin.query('drop index public.ovalune_username_claim');
    await db.admin.query("update public.ovalune_usernames set username = 'paper_lantern' where owner = $1", [reader]);
    await db.admin.query('drop policy "Browse published work" on public.ovalune_works');
    const rowsBefore = await everyRow(db.admin);

    await assert.rejects(applySchema(db.admin), (error) => error.code === '23505');

    assert.deepEqual(await everyRow(db.admin), rowsBefore);
    const { rows } = await db.admin.query(
      `select count(*)::int as n from pg_policies where policyname = 'Browse published work'`,
    );
    assert.equal(rows[0].n, 0, 'the policies before the index were not put back either');

    // Resolved by hand, the script runs through.
    await db.admin.query("update public.ovalune_usernames set username = '' where owner = $1", [reader]);
    await applySchema(db.admin);
    const again = await db.admin.query(`select count(*)::int as n from pg_policies where policyname = 'Browse published work'`);
    assert.equal(again.rows[0].n, 1);
  });
});

// The daily media allowance: what one call may ask for, the limits of a UTC
// day, a new day starting from zero, and many simultaneous spends on
// separate connections that never pass the limit.
import { before, after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDatabase, actAs, signedIn, noSubject } from './database.mjs';

describe('ovalune_use_media', () => {
  let db;

  before(async () => {
    db = await startDatabase();
  });
  after(() => db?.stop());

  const spendOn = (client, who, kind, units, options) =>
    actAs(client, who, async (c) => (await c.query('select public.ovalune_use_media($1, $2) as ok', [kind, units])).rows[0].ok, options);
  const spend = (user, kind, units) => spendOn(db.admin, signedIn(user), kind, units, { commit: true });
  const usage = async (user, kind) =>
    (await db.admin.query("select to_char(used_on, 'YYYY-MM-DD') as day, used from public.ovalune_media_usage where owner = $1 and media_kind = $2", [user, kind])).rows[0];
  const utcToday = async () => (await db.admin.query('select now() as now')).rows[0].now.toISOString().slice(0, 10);

  test('refuses, and counts nothing for, a call it cannot grant', async () => {
    const user = await db.newUser();
    const refused = [
      ['speech', 2001],
      ['speech', 0],
      ['speech', -5],
      ['speech', null],
      [null, 10],
      ['avatar', 2],
      ['avatar', 0],
      ['video', 1],
      ['Speech', 10],
    ];
    for (const [kind, units] of refused) assert.equal(await spend(user, kind, units), false, `${kind} ${units}`);
    assert.equal(await spendOn(db.admin, noSubject, 'speech', 10, { commit: true }), false, 'no account');
    const { rows } = await db.admin.query('select count(*)::int as n from public.ovalune_media_usage');
    assert.equal(rows[0].n, 0);
  });

  test('speech: 12 000 characters a UTC day, counted on the UTC date', async () => {
    const user = await db.newUser();
    // Far from UTC, the session's own date is often not the UTC one.
    const farEast = (c) => c.query("set local timezone = 'Pacific/Kiritimati'");
    assert.equal(await spendOn(db.admin, signedIn(user), 'speech', 2000, { commit: true, before: farEast }), true);
    for (let i = 0; i < 4; i++) assert.equal(await spend(user, 'speech', 2000), true);
    assert.equal(await spend(user, 'speech', 1000), true);
    assert.equal(await spend(user, 'speech', 1000), true, '11 000 spent, 1 000 more');
    assert.deepEqual(await usage(user, 'speech'), { day: await utcToday(), used: 12000 });
    assert.equal(await spend(user, 'speech', 1), false, 'one more');
    assert.deepEqual(await usage(user, 'speech'), { day: await utcToday(), used: 12000 });
  });

  test('avatar: ten checks a day, kept apart from speech', async () => {
    const user = await db.newUser();
    await spend(user, 'speech', 2000);
    for (let i = 0; i < 10; i++) assert.equal(await spend(user, 'avatar', 1), true, `check ${i + 1}`);
    assert.equal(await spend(user, 'avatar', 1), false, 'the eleventh');
    assert.deepEqual(await usage(user, 'avatar'), { day: await utcToday(), used: 10 });
    assert.equal((await usage(user, 'speech')).used, 2000);
  });

  test("a new UTC day starts from the new call's units", async () => {
    const user = await db.newUser();
    await db.admin.query("insert into public.ovalune_media_usage values ($1, 'speech', (now() at time zone 'UTC')::date - 1, 12000)", [user]);
    assert.equal(await spend(user, 'speech', 500), true);
    assert.deepEqual(await usage(user, 'speech'), { day: await utcToday(), used: 500 });
  });

  test("one account's spending leaves another's allowance alone", async () => {
    const [a, b] = [await db.newUser(), await db.newUser()];
    for (let i = 0; i < 10; i++) await spend(a, 'avatar', 1);
    assert.equal(await spend(b, 'avatar', 1), true);
  });

  describe('fifty simultaneous spends on separate connections', () => {
    // Each round starts with every call already waiting on one lock, so all
    // fifty really run against each other when it is released.
    const rounds = [
      ['speech', 700, 17],
      ['avatar', 1, 10],
    ];
    for (const [kind, units, granted] of rounds) {
      test(`${kind} by ${units}: exactly ${granted} granted`, async () => {
        const user = await db.newUser();
        const clients = await Promise.all(Array.from({ length: 50 }, () => db.connect()));
        const gate = await db.connect();
        await gate.query('begin');
        await gate.query("insert into public.ovalune_media_usage values ($1, $2, (now() at time zone 'UTC')::date, 0)", [user, kind]);

        const calls = clients.map((client) => spendOn(client, signedIn(user), kind, units, { commit: true }));
        await waitUntilWaiting(db.admin, clients.map((c) => c.processID));
        await gate.query('commit');
        const results = await Promise.all(calls);
        await Promise.all([gate, ...clients].map((c) => c.end()));

        assert.equal(results.filter(Boolean).length, granted);
        assert.equal((await usage(user, kind)).used, granted * units);
      });
    }
  });
});

async function waitUntilWaiting(admin, pids) {
  for (let i = 0; i < 500; i++) {
    const { rows } = await admin.query(
      "select count(*)::int as n from pg_stat_activity where pid = any($1) and wait_event_type = 'Lock'",
      [pids],
    );
    if (rows[0].n === pids.length) return;
    await sleep(10);
  }
  throw new Error('not every call waited on the lock');
}

// Usernames on the server: the change function with its messages and
// cooldown, the availability check, the public prefix search, and two
// accounts racing for one name on separate connections.
import { before, after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDatabase, actAs, signedIn, anonymous, noSubject } from './database.mjs';

const formatHelp = 'Use up to 24 characters and include at least three letters. Numbers, periods and underscores are allowed.';
const taken = 'That username is already taken. Try another.';

describe('usernames', () => {
  let db;

  before(async () => {
    db = await startDatabase();
  });
  after(() => db?.stop());

  const call = (client, who, desired, options) =>
    actAs(client, who, async (c) => (await c.query('select public.ovalune_set_username($1) as r', [desired])).rows[0].r, options);
  const setUsername = (user, desired, options) => call(db.admin, signedIn(user), desired, options);
  const stored = async (user) =>
    (await db.admin.query('select username, changed_at from public.ovalune_usernames where owner = $1', [user])).rows[0];
  const holding = async (username, changedAt = 'now()') => {
    const user = await db.newUser();
    await db.admin.query(`insert into public.ovalune_usernames values ($1, $2, ${changedAt})`, [user, username]);
    return user;
  };

  describe('ovalune_set_username', () => {
    test('refuses a caller without an account', async () => {
      await assert.rejects(call(db.admin, noSubject, 'paper_lantern'), { message: 'Sign in to change your username.' });
    });

    test('refuses names outside the rule, with the rule as the message', async () => {
      const user = await db.newUser();
      const refused = [null, '', 'ab', 'ab_12', '1234.56_', 'a'.repeat(25), 'paper lantern', 'paper-lantern', 'päper', 'paper\n'];
      for (const desired of refused) {
        await assert.rejects(setUsername(user, desired), { message: formatHelp }, JSON.stringify(desired));
      }
      assert.equal(await stored(user), undefined);
    });

    test('stores a first choice lowercased at once and answers with the stored row', async () => {
      const user = await db.newUser();
      const answer = await setUsername(user, 'Paper_Lantern', { commit: true });
      const row = await stored(user);
      assert.equal(row.username, 'paper_lantern');
      assert.deepEqual(answer, { username: 'paper_lantern', changed_at: answer.changed_at });
      assert.equal(new Date(answer.changed_at).getTime(), row.changed_at.getTime());
    });

    test('refuses a change within 720 hours, naming the UTC minute it becomes possible', async () => {
      const recent = await holding('recent_name', "now() - interval '1 day'");
      const { changed_at } = await stored(recent);
      const next = new Date(changed_at.getTime() + 720 * 3600 * 1000);
      const pad = (n) => String(n).padStart(2, '0');
      const when = `${next.getUTCFullYear()}-${pad(next.getUTCMonth() + 1)}-${pad(next.getUTCDate())} ${pad(next.getUTCHours())}:${pad(next.getUTCMinutes())}`;
      await assert.rejects(setUsername(recent, 'other_name'), { message: `You can change your username again on ${when} UTC.` });

      // Leading zeros, seconds dropped, and UTC whatever the session's zone.
      const padded = await holding('padded_name', "'2099-01-02 03:04:59+00'");
      await assert.rejects(
        setUsername(padded, 'other_name', { before: (c) => c.query("set local timezone = 'Pacific/Chatham'") }),
        { message: 'You can change your username again on 2099-02-01 03:04 UTC.' },
      );
      assert.equal((await stored(padded)).username, 'padded_name');
    });

    test('allows a change once exactly 720 hours have passed', async () => {
      const user = await holding('old_name');
      const at = (offset) => (c) => c.query(`update public.ovalune_usernames set changed_at = now() - interval '720 hours' + interval '${offset}' where owner = $1`, [user]);
      await assert.rejects(setUsername(user, 'new_name', { before: at('1 microsecond') }), /You can change your username again on/);
      const answer = await setUsername(user, 'new_name', { before: at('0') });
      assert.equal(answer.username, 'new_name');
    });

    test('saving the same name succeeds at any time and keeps changed_at', async () => {
      const user = await holding('same_name', "now() - interval '2 hours'");
      const before = await stored(user);
      const answer = await setUsername(user, 'Same_Name', { commit: true });
      assert.equal(answer.username, 'same_name');
      assert.equal(new Date(answer.changed_at).getTime(), before.changed_at.getTime());
      assert.deepEqual(await stored(user), before);
    });

    test('an account whose stored name is empty may change at once', async () => {
      const user = await holding('');
      assert.equal((await setUsername(user, 'fresh_start')).username, 'fresh_start');
    });

    test('a name another account holds is taken, on the first choice and on a change', async () => {
      await holding('held_name');
      const newcomer = await db.newUser();
      const changer = await holding('', "now() - interval '40 days'");
      await assert.rejects(setUsername(newcomer, 'Held_Name'), { message: taken });
      await assert.rejects(setUsername(changer, 'held_name'), { message: taken });
      assert.equal(await stored(newcomer), undefined);
    });
  });

  test('ovalune_username_available', async () => {
    const user = await holding('own_name');
    await holding('taken_name');
    const cases = [
      ['free_name', true],
      ['Free_Name', true],
      ['own_name', false],
      ['taken_name', false],
      ['TAKEN_NAME', false],
      ['ab_12', false],
      ['ab', false],
      ['a'.repeat(25), false],
      ['', false],
      [null, false],
    ];
    for (const [desired, available] of cases) {
      const answer = await actAs(db.admin, signedIn(user), (c) => c.query('select public.ovalune_username_available($1) as ok', [desired]));
      assert.equal(answer.rows[0].ok, available, JSON.stringify(desired));
    }
  });

  test('ovalune_find_people returns at most 20 usernames that begin with the prefix, in order', async () => {
    const names = [];
    for (let i = 0; i < 24; i++) names.push(`pq${'x_.0'[i % 4]}name${String.fromCharCode(97 + i)}`);
    names.push('pr_other', 'xpq_other', 'a_cde', 'abcde');
    for (const name of [...names].reverse()) await holding(name);
    const inOrder = names.filter((n) => n.startsWith('pq')).sort();

    const cases = [
      ['p', []],
      ['Pq', []],
      ['pq', inOrder.slice(0, 20)],
      ['pq_', inOrder.filter((n) => n.startsWith('pq_'))],
      ['a_', ['a_cde']],
      ['a%', []],
      ['pq' + 'x'.repeat(23), []],
      [null, []],
    ];
    for (const [prefix, expected] of cases) {
      const { rows, fields } = await actAs(db.admin, anonymous, (c) => c.query('select * from public.ovalune_find_people($1)', [prefix]));
      assert.deepEqual(fields.map((f) => f.name), ['username']);
      assert.deepEqual(rows.map((r) => r.username), expected, JSON.stringify(prefix));
    }
  });

  describe('accounts asking for one name at once, on separate connections', () => {
    // The first caller's transaction holds the name uncommitted; the second
    // has to wait for it, then loses or wins with the first one's outcome.
    for (const [firstEnds, secondGets] of [['commit', 'taken'], ['rollback', 'the name']]) {
      test(`the second waits, and gets ${secondGets} when the first ends in ${firstEnds}`, async () => {
        const name = `race_${firstEnds}`;
        const [first, second] = [await db.connect(), await db.connect()];
        const a = await db.newUser();
        const b = await holding('', "now() - interval '40 days'");
        let release;
        const held = new Promise((resolve) => (release = resolve));
        let claimed;
        const isClaimed = new Promise((resolve) => (claimed = resolve));
        const firstCall = actAs(first, signedIn(a), async (c) => {
          await c.query('select public.ovalune_set_username($1)', [name]);
          claimed();
          await held;
        }, { commit: firstEnds === 'commit' });
        await isClaimed;

        const secondCall = call(second, signedIn(b), name, { commit: true }).then((r) => r.username, (e) => e.message);
        await waitUntilBlocked(db.admin, second.processID);
        release();
        await firstCall;

        assert.equal(await secondCall, firstEnds === 'commit' ? taken : name);
        const { rows } = await db.admin.query('select owner from public.ovalune_usernames where username = $1', [name]);
        assert.deepEqual(rows, [{ owner: firstEnds === 'commit' ? a : b }]);
      });
    }

    test('of ten accounts, new and changing, exactly one wins', async () => {
      const users = [];
      for (let i = 0; i < 10; i++) users.push(i % 2 ? await holding('', "now() - interval '40 days'") : await db.newUser());
      const clients = await Promise.all(users.map(() => db.connect()));
      const results = await Promise.all(
        users.map((user, i) => call(clients[i], signedIn(user), 'one_name', { commit: true }).then((r) => r.username, (e) => e.message)),
      );
      assert.equal(results.filter((r) => r === 'one_name').length, 1);
      assert.equal(results.filter((r) => r === taken).length, 9);
      const { rows } = await db.admin.query("select count(*)::int as n from public.ovalune_usernames where username = 'one_name'");
      assert.equal(rows[0].n, 1);
    });
  });
});

async function waitUntilBlocked(admin, pid) {
  for (let i = 0; i < 200; i++) {
    const { rows } = await admin.query('select wait_event_type from pg_stat_activity where pid = $1', [pid]);
    if (rows[0]?.wait_event_type === 'Lock') return;
    await sleep(10);
  }
  throw new Error(`backend ${pid} never waited on a lock`);
}

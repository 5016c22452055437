// What the tables themselves refuse, whoever writes: a publisher's row at and
// just past each limit, snapshots that are not objects, usernames outside the
// stored form.
import { before, after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startDatabase, actAs, signedIn } from './database.mjs';

// A document whose JSON text form is exactly `bytes` bytes long.
const documentOf = (bytes) => JSON.stringify({ a: 'x'.repeat(bytes - '{"a": ""}'.length) });

const work = (fields) => ({ creator: 'Ana', title: 'Lanterns', kind: 'story', document: '{}', ...fields });

describe('table checks', () => {
  let db;
  let publisher;

  before(async () => {
    db = await startDatabase();
    publisher = await db.newUser();
  });
  after(() => db?.stop());

  const publish = (fields) =>
    actAs(db.admin, signedIn(publisher), async (client) => {
      const row = work(fields);
      try {
        await client.query(
          'insert into public.ovalune_works (id, creator, title, kind, document) values (gen_random_uuid(), $1, $2, $3, $4)',
          [row.creator, row.title, row.kind, row.document],
        );
        return 'stored';
      } catch (error) {
        if (error.code === '23514') return 'refused';
        throw error;
      }
    });

  const cases = [
    ['a document of 4 000 000 bytes', { document: documentOf(4_000_000) }, 'stored'],
    ['a document of 4 000 001 bytes', { document: documentOf(4_000_001) }, 'refused'],
    ['a document counted in bytes, not characters', { document: JSON.stringify({ a: 'é'.repeat(2_000_000) }) }, 'refused'],
    ['a document that is an array', { document: '[]' }, 'refused'],
    ['a document that is a string', { document: '"story"' }, 'refused'],
    ['a title of 160 characters, two bytes each', { title: 'é'.repeat(160) }, 'stored'],
    ['a title of 161 characters', { title: 't'.repeat(161) }, 'refused'],
    ['an empty title', { title: '' }, 'refused'],
    ['a creator of 48 characters', { creator: 'c'.repeat(48) }, 'stored'],
    ['a creator of 49 characters', { creator: 'c'.repeat(49) }, 'refused'],
    ['an empty creator', { creator: '' }, 'refused'],
    ['the kind animation', { kind: 'animation' }, 'stored'],
    ['the kind Story', { kind: 'Story' }, 'refused'],
    ['the kind film', { kind: 'film' }, 'refused'],
  ];
  for (const [name, fields, result] of cases) {
    test(`works: ${name} is ${result}`, async () => {
      assert.equal(await publish(fields), result);
    });
  }

  test('drafts: a snapshot must be an object, of any size', async () => {
    const store = (document) =>
      actAs(db.admin, signedIn(publisher), (client) =>
        client
          .query("insert into public.ovalune_private_drafts (id, document) values ('d', $1)", [document])
          .then(() => 'stored', (error) => (error.code === '23514' ? 'refused' : Promise.reject(error))),
      );
    assert.equal(await store(documentOf(5_000_000)), 'stored');
    assert.equal(await store('[1, 2]'), 'refused');
    assert.equal(await store('null'), 'refused');
  });

  test('usernames: the stored form is empty or 3 to 24 of a-z 0-9 . _', async () => {
    const cases = [
      ['', true],
      ['abc', true],
      ['a.b_c9', true],
      ['a'.repeat(24), true],
      ['a'.repeat(25), false],
      ['ab', false],
      ['Abc', false],
      ['ab c', false],
      ['abc\n', false],
      ['abç', false],
    ];
    for (const [username, allowed] of cases) {
      const owner = await db.newUser();
      const result = await db.admin
        .query('insert into public.ovalune_usernames values ($1, $2, now())', [owner, username])
        .then(() => true, (error) => (error.constraint === 'ovalune_usernames_username_check' ? false : Promise.reject(error)));
      assert.equal(result, allowed, JSON.stringify(username));
    }
  });

  test('usernames: two accounts cannot hold one name, but may both be empty', async () => {
    const [a, b, c, d] = [await db.newUser(), await db.newUser(), await db.newUser(), await db.newUser()];
    await db.admin.query("insert into public.ovalune_usernames values ($1, 'only_one', now()), ($2, '', now()), ($3, '', now())", [a, b, c]);
    const error = await db.admin
      .query("insert into public.ovalune_usernames values ($1, 'only_one', now())", [d])
      .then(() => null, (e) => e);
    assert.equal(error?.constraint, 'ovalune_username_claim');
  });
});

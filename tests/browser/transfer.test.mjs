// Guest drafts handed over to the account against the local stand-in: an
// upload cut off midway keeps its drafts marked and finishes when the network
// comes back; a claim cut short by a closed page finishes at the next start;
// another browser of the account restores its snapshots in pages of 100 and
// keeps the works it has.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { startService, routeTo } from '../service/service.mjs';
import {
  withStudio, started, storedLibrary, readLocalJSON, seedDevice, storyDoc, signedInStorage, readyProfile, until } from './helper.mjs';

const origin = 'https://studiotest.supabase.co';
let service;
before(async () => { service = await startService(); });
after(async () => { await service?.stop(); });

function connected({ local = {}, seed, route } = {}) {
  return {
    local: { 'ovalune.service': JSON.stringify({ url: origin, key: service.key, callback: '' }), ...local },
    beforeLoad: async (page) => {
      await routeTo(page.context(), service, origin);
      if (route) await route(page.context());
      if (seed) await seed(page);
    },
  };
}

const dialog = (page) => page.getByRole('dialog');
const noticed = (page, text) => page.waitForFunction((t) => document.getElementById('toast').textContent === t, text);


const snapshotIds = async (user) =>
  (await service.db.query('select id from public.ovalune_private_drafts where owner = $1 order by id', [user])).rows.map((r) => r.id);

const guest = (title, n) => ({ owner: 'device', id: `00000000-0000-4000-8000-00000000000${n}`, updated: 10 - n, published: false, data: storyDoc(title) });

test('an upload cut off midway keeps its drafts marked, and the network coming back finishes it', async (t) => {
  const email = 'traveller@example.test';
  let posts = 0;
  // The second snapshot's upload loses the network once.
  const cutOnce = (context) => context.route((address) => address.href.includes('/rest/v1/ovalune_private_drafts'), (route) => {
    if (route.request().method() === 'POST' && ++posts === 2) return route.abort('internetdisconnected');
    return route.fallback();
  });
  const works = [guest('Night Ferry', 1), guest('Quay Lamps', 2), guest('Tide Tables', 3)];
  await withStudio(t, connected({ seed: seedDevice({ works }), route: cutOnce }), async ({ page, context }) => {
    await started(page);
    await page.getByRole('button', { name: 'Continue with Email' }).click();
    await dialog(page).getByRole('textbox', { name: 'Email address' }).fill(email);
    await dialog(page).getByRole('button', { name: 'Send sign-in code' }).click();
    const code = dialog(page).getByRole('textbox', { name: 'One-time code' });
    await code.waitFor();
    await code.fill(service.codes.get(email));
    await dialog(page).getByRole('button', { name: 'Sign in', exact: true }).click();
    await noticed(page, '3 drafts moved to your account library.');
    const user = (await readLocalJSON(page, 'ovalune.session')).id;

    // The job ends at the failure: one snapshot stored, two drafts still marked.
    await until(async () => posts >= 2, 'the second upload tried');
    await page.waitForTimeout(300);
    assert.equal((await snapshotIds(user)).length, 1);
    const waiting = await storedLibrary(page);
    assert.equal(waiting.length, 3, 'nothing lost');
    assert.deepEqual(waiting.map((r) => Boolean(r.pendingTransfer)), [false, true, true]);
    assert.ok(waiting.every((r) => r.owner === `${origin}|${user}`));

    await context.setOffline(true);
    await context.setOffline(false);
    const ids = await until(async () => {
      const found = await snapshotIds(user);
      return found.length === 3 && found;
    }, 'all three uploaded');
    assert.deepEqual(ids, works.map((w) => w.id).sort());
    const done = await until(async () => {
      const library = await storedLibrary(page);
      return library.every((r) => !r.pendingTransfer) && library;
    }, 'markers removed');
    assert.deepEqual(done.map((r) => r.data.title), ['Night Ferry', 'Quay Lamps', 'Tide Tables']);
    assert.equal(posts, 4, 'the stored snapshot was not sent again');
  });
});

test('a claim cut short by a closed page finishes at the next start, with the one-draft notice', async (t) => {
  const answer = await service.signIn('interrupted@example.test');
  const owner = `${origin}|${answer.user.id}`;
  const local = { ...signedInStorage(origin, service.key, answer), 'ovalune.claim': JSON.stringify(owner) };
  const seed = seedDevice({ works: [guest('Paper Boats', 4)], profiles: { [owner]: readyProfile('Boat maker', 'boat_maker') } });
  await withStudio(t, connected({ local, seed }), async ({ page }) => {
    await started(page);
    await noticed(page, 'Your draft moved to your account library.');
    await page.getByRole('button', { name: /Paper Boats/ }).waitFor();
    assert.equal(await readLocalJSON(page, 'ovalune.claim'), null);
    await until(async () => (await snapshotIds(answer.user.id)).length === 1, 'backed up');
    assert.deepEqual((await storedLibrary(page)).map((r) => [r.owner, r.data.title]), [[owner, 'Paper Boats']]);
  });
});

test('another browser of the account restores 250 snapshots in three pages and keeps its own works', async (t) => {
  const answer = await service.signIn('collector@example.test');
  const user = answer.user.id;
  const owner = `${origin}|${user}`;
  const ids = Array.from({ length: 250 }, () => randomUUID()).sort();
  const documents = ids.map((id, i) => storyDoc(`Snapshot ${String(i).padStart(3, '0')}`));
  // One snapshot is damaged, and one work is here already, edited since.
  documents[7] = { format: 'ovalune', title: 'Damaged' };
  await service.db.query(
    `insert into public.ovalune_private_drafts (owner, id, document, saved_at)
     select $1, id, document, now() - interval '1 day' from unnest($2::text[], $3::jsonb[]) as s(id, document)`,
    [user, ids, documents.map((d) => JSON.stringify(d))]);
  const seed = seedDevice({
    works: [{ owner, id: ids[3], updated: Date.now(), published: false, data: storyDoc('Edited here') }],
    profiles: { [owner]: readyProfile('Collector', 'collector') },
  });
  await withStudio(t, connected({ local: signedInStorage(origin, service.key, answer), seed }), async ({ page, requests }) => {
    await started(page);
    const library = await until(async () => {
      const stored = await storedLibrary(page);
      // Each store is read on its own: a work stored between the reads shows no data yet.
      return stored.length === 249 && stored.every((r) => r.data) && stored;
    }, '249 works stored');
    const listings = requests.filter((address) => address.includes('ovalune_private_drafts') && address.includes('saved_at'));
    assert.equal(listings.length, 3, 'three pages');
    const params = listings.map((address) => new URL(address).searchParams);
    assert.deepEqual(params.map((p) => [p.get('limit'), p.get('order'), p.get('owner'), p.get('id')]), [
      ['100', 'id.asc', `eq.${user}`, null],
      ['100', 'id.asc', `eq.${user}`, `gt.${ids[99]}`],
      ['100', 'id.asc', `eq.${user}`, `gt.${ids[199]}`],
    ]);
    const titles = new Map(library.map((r) => [r.id, r.data.title]));
    assert.equal(titles.get(ids[3]), 'Edited here', 'a work here is never overwritten');
    assert.equal(titles.has(ids[7]), false, 'a damaged snapshot is skipped');
    assert.equal(titles.get(ids[249]), 'Snapshot 249');
    assert.ok(library.every((r) => r.owner === owner && r.published === false && !r.pendingTransfer));
    // The hub shows them once the job is done.
    await page.getByRole('button', { name: /Snapshot 249/ }).waitFor();
  });
});

// Publishing against the local stand-in of the community's service: a
// newcomer's guest drafts move into the account and are backed up, one is
// published, updated, made private and published again; another reader finds
// it in Explore, plays it and keeps a copy; a third browser signed in to the
// same account gets the drafts back. A work too large for the table is refused
// before anything is sent.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, routeTo } from '../service/service.mjs';
import { call } from '../service/call.mjs';
import {
  withStudio, started, enterHome, finishSetup, skipTour, notice, storedLibrary, readLocalJSON,
  seedDevice, storyDoc, signedInStorage, readyProfile, until } from './helper.mjs';

const origin = 'https://studiotest.supabase.co';
let service;
before(async () => { service = await startService(); });
after(async () => { await service?.stop(); });

function connected({ local = {}, seed } = {}) {
  return {
    local: { 'ovalune.service': JSON.stringify({ url: origin, key: service.key, callback: '' }), ...local },
    beforeLoad: async (page) => {
      await routeTo(page.context(), service, origin);
      if (seed) await seed(page);
    },
  };
}

const dialog = (page) => page.getByRole('dialog');

// Waits until the notice reads `text` (it shows for 3.3 seconds).
const noticed = (page, text) => page.waitForFunction((t) => document.getElementById('toast').textContent === t, text);


const rows = async (sql, values) => (await service.db.query(sql, values)).rows;

async function visibilityAction(page, label) {
  await page.getByRole('button', { name: 'Project menu' }).click();
  await dialog(page).getByRole('button', { name: 'Manage visibility' }).click();
  await dialog(page).getByRole('heading', { name: 'Work visibility' }).waitFor();
  await dialog(page).getByRole('button', { name: label }).click();
}

// A visibility change that succeeds closes the dialog and says so.
async function changeVisibility(page, label, sentence) {
  await visibilityAction(page, label);
  await dialog(page).waitFor({ state: 'hidden' });
  assert.equal((await notice(page)).text, sentence);
}

const lanternId = '6f1c7d2e-4b8a-4c1e-9d3f-2a5b7c9e1f04';
const guestDrafts = [
  { owner: 'device', id: lanternId, updated: 2000, published: false, data: storyDoc('Lantern Road', ['Lanterns line the road.', 'The road ends at the sea.']) },
  // An older page's single project kept a short id.
  { owner: 'device', id: 'k3x9ab', updated: 1000, data: storyDoc('Harbour Lights') },
];

test('from guest drafts to Explore, and the drafts back on another browser of the account', async (t) => {
  const email = 'newcomer@example.test';
  let owner;
  let user;

  await withStudio(t, connected({ seed: seedDevice({ works: guestDrafts }) }), async ({ page }) => {
    await started(page);
    await page.getByRole('button', { name: 'Continue with Email' }).click();
    await dialog(page).getByRole('textbox', { name: 'Email address' }).fill(email);
    await dialog(page).getByRole('button', { name: 'Send sign-in code' }).click();
    const code = dialog(page).getByRole('textbox', { name: 'One-time code' });
    await code.waitFor();
    await code.fill(service.codes.get(email));
    await dialog(page).getByRole('button', { name: 'Sign in', exact: true }).click();
    await noticed(page, '2 drafts moved to your account library.');
    const session = await readLocalJSON(page, 'ovalune.session');
    user = session.id;
    owner = `${origin}|${user}`;

    // Both drafts are the account's now, and backed up privately.
    const snapshots = await until(async () => {
      const found = await rows('select id, document from public.ovalune_private_drafts where owner = $1 order by id', [user]);
      return found.length === 2 && found;
    }, 'two snapshots');
    const stored = await until(async () => {
      const library = await storedLibrary(page);
      return library.every((r) => !r.pendingTransfer) && library;
    }, 'markers removed');
    assert.deepEqual(stored.map((r) => [r.owner, r.data.title, r.published]),
      [[owner, 'Lantern Road', false], [owner, 'Harbour Lights', false]]);
    assert.equal(stored[0].id, lanternId, 'a UUID is kept');
    assert.match(stored[1].id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/, 'a short id becomes a UUID');
    assert.deepEqual(snapshots.map((s) => s.id).sort(), stored.map((r) => r.id).sort());
    assert.deepEqual(snapshots.map((s) => s.document.title).sort(), ['Harbour Lights', 'Lantern Road']);
    assert.equal(await readLocalJSON(page, 'ovalune.claim'), null);

    // The username chosen (here straight on the service), the newcomer reaches Home.
    const chosen = await call(service, 'POST', '/rest/v1/rpc/ovalune_set_username', { token: session.access, body: { desired: 'lantern_maker' } });
    assert.equal(chosen.status, 200);
    await page.reload();
    await started(page);
    await finishSetup(page);

    await page.getByRole('button', { name: /Lantern Road/ }).click();
    await page.locator('body:not(.hub-mode)').waitFor();
    await skipTour(page);
    await changeVisibility(page, 'Publish to Explore', 'Published to Explore.');
    const published = await rows('select id, owner, creator, title, kind, document from public.ovalune_works', []);
    assert.deepEqual(published.map((r) => [r.id, r.owner, r.creator, r.title, r.kind, r.document.scenes.length]),
      [[lanternId, user, 'Ovalune artist', 'Lantern Road', 'story', 2]]);
    await until(async () => (await storedLibrary(page)).find((r) => r.id === lanternId).published === true, 'published flag stored');

    // Edits stay in the draft until the public copy is updated.
    await page.getByRole('button', { name: 'Project menu' }).click();
    await dialog(page).getByRole('button', { name: 'Rename project' }).click();
    await dialog(page).getByRole('textbox', { name: 'Rename project' }).fill('Lantern Road Home');
    await dialog(page).getByRole('button', { name: 'Save' }).click();
    assert.equal((await rows('select title from public.ovalune_works', []))[0].title, 'Lantern Road');
    await changeVisibility(page, 'Update public copy', 'Published to Explore.');
    const updated = await rows('select title, document from public.ovalune_works where id = $1', [lanternId]);
    assert.deepEqual([updated[0].title, updated[0].document.title], ['Lantern Road Home', 'Lantern Road Home']);

    await changeVisibility(page, 'Make private', 'Public copy removed.');
    assert.equal((await rows('select id from public.ovalune_works', [])).length, 0);
    await until(async () => (await storedLibrary(page)).find((r) => r.id === lanternId).published === false, 'private again');

    await changeVisibility(page, 'Publish to Explore', 'Published to Explore.');
    assert.deepEqual((await rows('select id from public.ovalune_works', [])).map((r) => r.id), [lanternId], 'the same id again');
  });

  // Another reader, without an account, finds it, reads it and keeps a copy.
  await withStudio(t, connected(), async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.locator('#hubNav [data-page="Explore"]').click();
    const item = page.locator('.community-list').getByRole('button', { name: /Lantern Road Home/ });
    await item.waitFor();
    assert.match(await item.textContent(), /Ovalune artist/);
    await item.click();
    await dialog(page).getByRole('heading', { name: 'Lantern Road Home' }).waitFor();
    await dialog(page).getByRole('button', { name: 'Play' }).click();
    await page.getByText('Lanterns line the road.').waitFor();
    await page.keyboard.press('Escape');
    await dialog(page).waitFor({ state: 'hidden' });

    await item.click();
    await dialog(page).getByRole('button', { name: 'Make a copy' }).click();
    await page.locator('#projectName', { hasText: 'Lantern Road Home' }).waitFor({ state: 'attached' });
    const mine = await until(async () => (await storedLibrary(page)).find((r) => r.data.title === 'Lantern Road Home'), 'the copy stored');
    assert.equal(mine.owner, 'device');
    assert.notEqual(mine.id, lanternId, 'a copy is a work of its own');
  });

  // A third browser signed in to the same account gets both drafts back.
  const again = await service.signIn(email);
  const local = signedInStorage(origin, service.key, again);
  await withStudio(t, connected({ local, seed: seedDevice({ profiles: { [owner]: readyProfile('Ovalune artist', 'lantern_maker') } }) }), async ({ page }) => {
    await started(page);
    await page.locator('#hubPage').getByRole('heading', { name: 'Home', exact: true }).waitFor();
    await page.getByRole('button', { name: /Harbour Lights/ }).waitFor();
    // Snapshots hold the drafts as they were claimed; later edits stayed on the first browser.
    await page.getByRole('button', { name: /Lantern Road/ }).waitFor();
    const restored = await until(async () => {
      const library = await storedLibrary(page);
      return library.length === 2 && library;
    }, 'two works stored');
    assert.deepEqual(restored.map((r) => [r.owner, r.data.title]).sort(), [[owner, 'Harbour Lights'], [owner, 'Lantern Road']]);
    assert.ok(restored.some((r) => r.id === lanternId));
  });
});

test('a work too large for the community is refused before anything is sent', async (t) => {
  const answer = await service.signIn('heavy@example.test');
  const owner = `${origin}|${answer.user.id}`;
  // About 3.95 MB of text in one scene.
  const doc = storyDoc('Heavy Atlas', ['The atlas opens. ' + 'x'.repeat(3_950_000)]);
  const seed = seedDevice({
    works: [{ owner, id: 'a1b2c3d4-0000-4000-8000-000000000001', updated: 1, published: false, data: doc }],
    profiles: { [owner]: readyProfile('Atlas maker', 'atlas_maker') },
  });
  await withStudio(t, connected({ local: signedInStorage(origin, service.key, answer), seed }), async ({ page, requests }) => {
    await started(page);
    await page.getByRole('button', { name: /Heavy Atlas/ }).click();
    await page.locator('body:not(.hub-mode)').waitFor();
    await skipTour(page);
    const before = requests.length;
    await visibilityAction(page, 'Publish to Explore');
    await dialog(page).locator('.hub-error', { hasText: 'This project is too large to publish. Export it as a file instead.' }).waitFor();
    assert.deepEqual(requests.slice(before).filter((address) => address.includes('ovalune_works')), [], 'nothing was sent');
    assert.equal((await rows('select id from public.ovalune_works where owner = $1', [answer.user.id])).length, 0);
    assert.equal((await storedLibrary(page))[0].published, false);
    assert.equal((await notice(page)).shown, false);
  });
});

// Explore against the local stand-in of the community's service: the filters
// over the starters and the community's works, the search for people by
// username, answers that arrive too late for the page on show, and a reader
// without an account playing, resuming and copying community works.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { startService, routeTo } from '../service/service.mjs';
import { withStudio, started, enterHome, notice, storedLibrary, storyDoc } from './helper.mjs';

const origin = 'https://studiotest.supabase.co';
let service;
let maker;
before(async () => {
  service = await startService();
  maker = (await service.signIn('maker@example.test')).user.id;
});
after(async () => { await service?.stop(); });

function connected(route) {
  return {
    local: { 'ovalune.service': JSON.stringify({ url: origin, key: service.key, callback: '' }) },
    beforeLoad: async (page) => {
      await routeTo(page.context(), service, origin);
      if (route) await route(page.context());
    },
  };
}

function animationDoc(title) {
  const stroke = (x) => ({ tool: 'brush', color: '#203040', size: 8, points: [[x, 120], [x + 200, 300]] });
  const doc = storyDoc(title);
  doc.mode = 'animation';
  doc.scenes[0].frames = [[stroke(100)], [stroke(300)], [stroke(500)]];
  return doc;
}

// Publishes straight into the table, newest last.
async function publish(works) {
  await service.db.query('delete from public.ovalune_works');
  const ids = [];
  for (const [i, [creator, doc]] of works.entries()) {
    const id = randomUUID();
    ids.push(id);
    await service.db.query(
      `insert into public.ovalune_works (id, owner, creator, title, kind, document, updated_at)
       values ($1, $2, $3, $4, $5, $6, now() - make_interval(mins => $7))`,
      [id, maker, creator, doc.title, doc.mode === 'animation' ? 'animation' : 'story', doc, works.length - i]);
  }
  return ids;
}

const explore = (page) => page.locator('#hubNav [data-page="Explore"]').click();
const communityTitles = (page) => page.locator('.community-list .feed-item strong').allTextContents();
const starterTitles = (page) => page.locator('.explore-shelf .works-grid .work-card strong').allTextContents();
const shown = (page, text) => page.locator('.community-list', { hasText: text }).waitFor();

test('the filters narrow starters and community works, and people are found by the start of their username', async (t) => {
  await publish([]);
  await withStudio(t, connected(), async ({ page }) => {
    await started(page);
    await enterHome(page);
    await explore(page);
    await page.getByRole('heading', { name: 'Explore', level: 1 }).waitFor();
    await shown(page, 'No published works here yet.');

    await publish([['Moth keeper', storyDoc('Moth Lantern')], ['Crane folder', animationDoc('Paper Crane')], ['Moth keeper', storyDoc('Night Garden')]]);
    const cases = [
      { filter: 'All', community: ['Night Garden', 'Paper Crane', 'Moth Lantern'], starters: 4 },
      { filter: 'Stories', community: ['Night Garden', 'Moth Lantern'], starters: 3 },
      { filter: 'Animations', community: ['Paper Crane'], starters: 1 },
    ];
    for (const c of cases) {
      await page.getByRole('button', { name: c.filter, exact: true }).click();
      await page.locator('.community-list .feed-item').first().waitFor();
      assert.deepEqual(await communityTitles(page), c.community, c.filter);
      assert.equal((await starterTitles(page)).length, c.starters, `${c.filter}: starters`);
      assert.deepEqual(await page.locator('.explore-filters .chosen').allTextContents(), [c.filter]);
    }
    assert.match(await page.locator('.community-list .feed-item', { hasText: 'Paper Crane' }).textContent(), /Crane folder/);

    // Among the newest works there is no story any more.
    await service.db.query("delete from public.ovalune_works where kind = 'story'");
    await page.getByRole('button', { name: 'Stories', exact: true }).click();
    await shown(page, 'No published works here yet.');

    for (const [username, email] of [['paper_lantern', 'p1@example.test'], ['paperboy', 'p2@example.test'], ['pam.writes', 'p3@example.test']]) {
      const id = (await service.signIn(email)).user.id;
      await service.db.query('insert into public.ovalune_usernames (owner, username, changed_at) values ($1, $2, now())', [id, username]);
    }
    const search = page.getByRole('searchbox', { name: 'Find people by username' });
    const results = page.locator('.people-results');
    const error = page.locator('.people-search .hub-error');
    await search.fill('@Paper');
    await search.press('Enter');
    await results.getByText('@paperboy').waitFor();
    assert.deepEqual(await results.locator('p').allTextContents(), ['@paper_lantern', '@paperboy']);
    for (const entry of ['@p', 'pa per', 'ab!']) {
      await search.fill(entry);
      await page.getByRole('button', { name: 'Search people' }).click();
      await error.filter({ hasText: 'Enter at least two username characters.' }).waitFor();
      assert.equal(await results.locator('p').count(), 0, entry);
    }
    await search.fill('zz');
    await page.getByRole('button', { name: 'Search people' }).click();
    await results.getByText('No matching usernames.').waitFor();
    assert.equal(await error.textContent(), '');
  });
});

test('an answer for an older drawing of Explore, or for a page left, is dropped', async (t) => {
  await publish([['Moth keeper', storyDoc('Moth Lantern')], ['Crane folder', animationDoc('Paper Crane')]]);
  // Lists asked for while `hold` is set wait until released.
  const held = [];
  let hold = false;
  const holdLists = (context) => context.route((address) => address.href.includes('/rest/v1/ovalune_works?select=id'), async (route) => {
    if (!hold) return route.fallback();
    await new Promise((resolve) => held.push(resolve));
    return route.fallback();
  });
  await withStudio(t, connected(holdLists), async ({ page }) => {
    await started(page);
    await enterHome(page);
    const release = async () => {
      const answered = page.waitForResponse((answer) => answer.url().includes('/rest/v1/ovalune_works?select=id'));
      held.shift()();
      await answered;
      // The page has had its turn with the answer.
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    };

    hold = true;
    await explore(page);
    await page.locator('.community-list', { hasText: 'Loading community works…' }).waitFor();
    while (!held.length) await page.waitForTimeout(20);
    hold = false;
    await page.getByRole('button', { name: 'Stories', exact: true }).click();
    await shown(page, 'Moth Lantern');
    await release();
    assert.deepEqual(await communityTitles(page), ['Moth Lantern'], 'the older, unfiltered answer changed nothing');

    hold = true;
    await page.getByRole('button', { name: 'All', exact: true }).click();
    while (!held.length) await page.waitForTimeout(20);
    hold = false;
    await page.locator('#hubNav [data-page="Home"]').click();
    const home = page.locator('#hubPage').getByRole('heading', { name: 'Home', exact: true });
    await home.waitFor();
    await release();
    assert.equal(await page.locator('.community-list').count(), 0);
    await home.waitFor();
  });
});

test('a reader without an account plays, resumes and copies community works', async (t) => {
  const [storyId] = await publish([
    ['Moth keeper', storyDoc('Moth Lantern', ['Moths circle the lantern.', 'The lantern goes out.'])],
    ['Crane folder', animationDoc('Paper Crane')],
  ]);
  await withStudio(t, connected(), async ({ page }) => {
    await started(page);
    await enterHome(page);
    await explore(page);
    const dialog = page.getByRole('dialog');

    await page.locator('.community-list').getByRole('button', { name: /Moth Lantern/ }).click();
    await dialog.getByRole('button', { name: 'Play' }).click();
    await page.getByText('Moths circle the lantern.').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });

    // Home offers to go on with the community story, fetched again.
    await page.locator('#hubNav [data-page="Home"]').click();
    const shelf = page.locator('.resume-shelf', { hasText: 'Moth Lantern' });
    await shelf.getByRole('button', { name: 'Continue reading' }).click();
    await page.getByText('Moths circle the lantern.').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });

    // An animation plays at once, crediting its maker, with a copy offered.
    await explore(page);
    await page.locator('.community-list').getByRole('button', { name: /Paper Crane/ }).click();
    await dialog.getByText('Crane folder').waitFor();
    await dialog.getByRole('button', { name: 'Make a copy' }).click();
    await page.locator('body:not(.hub-mode)').waitFor();
    const copy = (await storedLibrary(page)).find((r) => r.data.title === 'Paper Crane');
    assert.equal(copy.owner, 'device');
    assert.equal(copy.data.scenes[0].frames.length, 3);

    // Withdrawn between the listing and the opening.
    await page.getByRole('button', { name: 'Return to home' }).click();
    await explore(page);
    const withdrawn = page.locator('.community-list').getByRole('button', { name: /Moth Lantern/ });
    await withdrawn.waitFor();
    await service.db.query('delete from public.ovalune_works where id = $1', [storyId]);
    await withdrawn.click();
    await page.waitForFunction(() => document.getElementById('toast').textContent === 'This work is unavailable.');
    assert.equal((await notice(page)).shown, true);
    assert.equal(await dialog.isVisible(), false);
  });
});

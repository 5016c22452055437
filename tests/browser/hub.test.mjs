// The hub: Home and the two shelves over a seeded library, starting stories and
// animations from Create, a starter copy, opening a project file, the library
// without IndexedDB, and a new record the database refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  withStudio, started, enterHome, readDatabase, notice, picturePixels, workRows, seedVersion2, refuseWrites,
} from './helper.mjs';

function scene(id, name, extra = {}) {
  return { id, name, dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]], ...extra };
}
const work = (title, mode, scenes, extra = {}) => ({ format: 'ovalune', version: 1, mode, title, scenes, ...extra });

// A thick red band across the middle of the frame.
const redBand = { tool: 'brush', color: '#d01010', size: 48, points: [[0, 270], [960, 270]] };
const harborText = 'Lanterns '.repeat(15).trim();

// Ids in key order differ from the newest-first order of `updated`.
const seeded = [
  { id: 'a', updated: 3000, data: work('Paper Boat', 'animation', [scene('p1', 'Paper Boat', { frames: [[], [], [], [], []] })], { videoFormat: 'single' }) },
  { id: 'b', updated: 1000, data: work('Quiet Harbor', 'story', [scene('q1', 'Pier', { dialogue: harborText, lines: [{ text: 'Mira waves from the pier.' }] })]) },
  { id: 'c', updated: 5000, data: work('Two Tides', 'animation', [scene('t1', 'Ebb'), scene('t2', 'Flow')], { videoFormat: 'single' }) },
  { id: 'd', updated: 2000, data: work('Blank Page', 'story', [scene('b1', 'Opening scene')]) },
  { id: 'e', updated: 4000, data: work('Red Line', 'story', [scene('r1', 'One', { frames: [[redBand]] }), scene('r2', 'Two'), scene('r3', 'Three')]) },
].map((record) => ({ owner: 'device', published: false, ...record }));

// The cards of the works grid on show, as a person reads them.
function cards(page) {
  return page.locator('#hubPage .works-grid .work-card').evaluateAll((list) => list.map((card) => ({
    title: card.querySelector('strong').textContent,
    sub: card.querySelector('.work-sub').textContent,
    cover: card.querySelector('img.work-cover') ? 'picture' : card.querySelector('.draft-cover')?.textContent ?? 'none',
  })));
}

async function goTo(page, dockTab, card) {
  await page.locator(`#hubNav [data-page="${dockTab}"]`).click();
  if (card) await page.getByRole('button', { name: card }).click();
}

const inEditor = (page) => page.waitForFunction(() => document.body.dataset.screen === 'editor');

async function libraryRows(page) {
  return workRows(await readDatabase(page)).map((row) => row.value);
}

test('Home and the shelves show the library newest first with covers and statistics', async (t) => {
  await withStudio(t, { beforeLoad: seedVersion2(seeded) }, async ({ page }) => {
    await started(page);
    await enterHome(page);

    assert.equal(await page.locator('.shelf-title').first().textContent(), 'Your projects5');
    assert.deepEqual(await cards(page), [
      { title: 'Two Tides', sub: 'Animation · 2 episodes', cover: 'picture' },
      { title: 'Red Line', sub: 'Story · 3 scenes', cover: 'picture' },
      { title: 'Paper Boat', sub: 'Animation · 5 frames', cover: 'picture' },
      { title: 'Blank Page', sub: 'Story · 1 scene', cover: 'Opening scene' },
      { title: 'Quiet Harbor', sub: 'Story · 1 scene', cover: `${harborText}\nMira waves from the pier.`.slice(0, 150) },
    ]);

    // The drawn cover is the first frame itself: the red band across paper. Works
    // moved from the older library get theirs drawn just after Home shows.
    const coverImage = page.locator('.work-card', { hasText: 'Red Line' }).locator('img');
    await page.waitForFunction((img) => img.getAttribute('src'), await coverImage.elementHandle());
    const cover = await coverImage.getAttribute('src');
    const { colors: [band, paper] } = await picturePixels(page, cover, [[80, 45], [80, 8]]);
    assert.ok(band[0] > 170 && band[1] < 70 && band[2] < 70, `band pixel ${band}`);
    assert.ok(paper.every((c) => c > 225), `paper pixel ${paper}`);

    await goTo(page, 'Create', 'Story Interactive story');
    assert.deepEqual((await cards(page)).map((c) => c.title), ['Red Line', 'Blank Page', 'Quiet Harbor']);
    await goTo(page, 'Create', 'Animation Frame-by-frame animation');
    assert.deepEqual((await cards(page)).map((c) => c.title), ['Two Tides', 'Paper Boat']);

    // Opening a work writes nothing (a window opened earlier must never store its
    // older copy over a newer one); it keeps its place and its stored time.
    await goTo(page, 'Create', 'Story Interactive story');
    const before = (await libraryRows(page)).find((r) => r.id === 'b');
    await page.getByRole('button', { name: /Quiet Harbor/ }).click();
    await inEditor(page);
    await page.locator('#exitStudio').click();
    assert.equal((await cards(page)).at(-1).title, 'Quiet Harbor');
    assert.deepEqual((await libraryRows(page)).find((r) => r.id === 'b'), before, 'opening wrote nothing');
  });
});

test('a long library sets the covers near the screen, and the rest as they are scrolled to', async (t) => {
  const many = Array.from({ length: 40 }, (_, i) => ({
    owner: 'device', published: false, id: `w${i}`, updated: 1000 + i,
    data: work(`Band ${i}`, 'story', [scene(`s${i}`, 'One', { frames: [[redBand]] })]),
  }));
  await withStudio(t, { beforeLoad: seedVersion2(many) }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    const loaded = (title) => page.locator('.work-card', { hasText: title }).locator('img.work-cover')
      .evaluate((img) => img.complete && img.naturalWidth > 0);
    await page.waitForFunction(() => document.querySelector('.work-card img.work-cover')?.naturalWidth > 0);
    assert.equal(await loaded('Band 39'), true, 'the newest work is on screen with its cover');
    assert.equal(await loaded('Band 0'), false, 'the oldest, far below, is not set yet');
    await page.locator('.work-card', { hasText: 'Band 0' }).scrollIntoViewIfNeeded();
    await page.waitForFunction(() => [...document.querySelectorAll('.work-card')].at(-1).querySelector('img').naturalWidth > 0);
  });
});

test('a work whose frame picture cannot be decoded stays closed', async (t) => {
  const broken = {
    owner: 'device', id: 'x', updated: 1000, published: false,
    data: work('Broken Reel', 'story', [scene('x1', 'Reel', {
      frames: [[], []],
      frameMedia: [null, { src: 'data:image/png;base64,AAAA', ms: 100 }],
    })]),
  };
  await withStudio(t, { beforeLoad: seedVersion2([broken]) }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.getByRole('button', { name: /Broken Reel/ }).click();
    await page.waitForFunction(() => document.getElementById('toast').classList.contains('show'));
    assert.deepEqual(await notice(page), { text: 'Could not open this project.', shown: true });
    assert.equal(await page.locator('body').getAttribute('data-screen'), 'home');
    assert.equal((await libraryRows(page))[0].updated, 1000, 'the record was not saved again');
  });
});

test('an empty library shows its empty states beside the starters', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    const hub = page.locator('#hubPage');
    await hub.getByText('Start with a scene or a drawing.').waitFor();
    assert.equal(await page.locator('.shelf-title').textContent(), 'Your projects0');
    assert.equal(await hub.locator('.feature h2').textContent(), 'After the Last Train');
    assert.equal(await hub.locator('.feature .media-label').textContent(), 'Featured starter');

    await hub.getByRole('button', { name: /Writing desk/ }).click();
    await hub.getByRole('heading', { name: 'Story writing' }).waitFor();
    await hub.getByText('Your saved stories will appear here.').waitFor();
    await hub.getByRole('button', { name: 'After the Last Train', exact: true }).waitFor();

    await goTo(page, 'Create', 'Animation Frame-by-frame animation');
    await hub.getByText('Your saved animations will appear here.').waitFor();
  });
});

test('a new story starts from Create, is stored and opens in the editor', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.getByRole('button', { name: 'New project' }).click();
    await page.getByRole('button', { name: 'Story Interactive story' }).click();
    await page.getByRole('button', { name: 'New story' }).click();
    const name = page.getByRole('textbox', { name: 'Name your story' });
    await name.fill('Harbor Lights');
    await name.press('Enter');
    await inEditor(page);

    const [record] = await libraryRows(page);
    assert.equal(record.owner, 'device');
    assert.match(record.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(record.published, false);
    assert.deepEqual({ ...record.data, scenes: record.data.scenes.map((s) => s.name) },
      { format: 'ovalune', version: 1, mode: 'story', title: 'Harbor Lights', scenes: ['Opening scene'] });
    assert.equal(await page.locator('body').evaluate((b) => b.classList.contains('animation-mode')), false);

    await page.locator('#exitStudio').click();
    assert.deepEqual(await cards(page), [{ title: 'Harbor Lights', sub: 'Story · 1 scene', cover: 'Opening scene' }]);
  });
});

test('the New animation form checks its fields and starts single videos and series', async (t) => {
  const cases = [
    { name: 'single video', format: 'Single video', title: 'Paper Boat', episode: '', videoFormat: 'single', scene: 'Paper Boat', sub: 'Animation · 1 frames' },
    { name: 'episode series', format: 'Episode series', title: 'Harbor Tales', episode: 'The first tide', videoFormat: 'series', scene: 'The first tide', sub: 'Animation · 1 episodes' },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      await withStudio(t, {}, async ({ page }) => {
        await started(page);
        await enterHome(page);
        await goTo(page, 'Create', 'Animation Frame-by-frame animation');
        await page.getByRole('button', { name: 'New animation' }).click();
        const modal = page.locator('#modal');
        await modal.getByRole('heading', { name: 'New animation' }).waitFor();
        await modal.getByRole('button', { name: c.format }).click();
        const titleLabel = c.videoFormat === 'series' ? 'Series title' : 'Video title';
        const title = modal.getByRole('textbox', { name: titleLabel });
        const episode = modal.getByLabel('Episode title');
        assert.equal(await episode.isVisible(), c.videoFormat === 'series');
        const focused = () => page.evaluate(() => document.activeElement.closest('label')?.firstChild.textContent);

        // Nothing but focus happens while a needed name is missing.
        await title.fill('   ');
        await modal.getByRole('button', { name: 'Create animation' }).click();
        assert.equal(await focused(), titleLabel);
        await title.fill(c.title);
        if (c.episode) {
          await modal.getByRole('button', { name: 'Create animation' }).click();
          assert.equal(await focused(), 'Episode title');
          await episode.fill(c.episode);
        }
        assert.deepEqual(await libraryRows(page), []);

        await modal.getByRole('button', { name: 'Create animation' }).click();
        await inEditor(page);
        assert.equal(await page.locator('body').evaluate((b) => b.classList.contains('animation-mode')), true);
        const [record] = await libraryRows(page);
        assert.deepEqual({ ...record.data, scenes: record.data.scenes.map((s) => s.name) },
          { format: 'ovalune', version: 1, mode: 'animation', videoFormat: c.videoFormat, title: c.title, scenes: [c.scene] });

        await page.locator('#exitStudio').click();
        assert.deepEqual(await cards(page), [{ title: c.title, sub: c.sub, cover: 'picture' }]);
      });
    });
  }
});

test('a copy of the starter story is a work of its own', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await goTo(page, 'Create', 'Story Interactive story');
    await page.getByRole('button', { name: 'After the Last Train', exact: true }).click();
    const modal = page.locator('#modal');
    assert.equal(await modal.locator('.dialog-note').textContent(), 'Story · 9 scenes');
    assert.match(await modal.locator('img.project-cover').getAttribute('src'), /^data:image\/jpeg/);
    await modal.getByRole('button', { name: 'Make a copy' }).click();
    await inEditor(page);

    await page.locator('#addScene').click();
    const name = page.getByRole('textbox', { name: 'New scene' });
    await name.fill('Epilogue');
    await name.press('Enter');
    await page.waitForFunction(() => document.getElementById('saved').textContent === 'Saved locally');
    const [record] = await libraryRows(page);
    assert.equal(record.data.title, 'After the Last Train');
    assert.equal(record.data.scenes.length, 10);

    await page.locator('#exitStudio').click();
    await goTo(page, 'Create', 'Story Interactive story');
    await page.getByRole('button', { name: 'After the Last Train', exact: true }).click();
    assert.equal(await modal.locator('.dialog-note').textContent(), 'Story · 9 scenes');
  });
});

test('Create opens a project file as a new work', async (t) => {
  const doc = work('Night Ferry', 'story', [scene('n1', 'Pier', { dialogue: 'The last ferry waits.' })]);
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await goTo(page, 'Create');
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('button', { name: 'Import an Ovalune project' }).click(),
    ]);
    await chooser.setFiles({ name: 'night-ferry.ovalune', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
    await page.locator('#modal').getByRole('button', { name: 'Open project' }).click();
    await inEditor(page);
    const [record] = await libraryRows(page);
    assert.deepEqual(record.data, doc);
  });
});

test('without IndexedDB works live in memory until the page closes', async (t) => {
  await withStudio(t, { noIndexedDB: true }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await goTo(page, 'Create', 'Story Interactive story');
    await page.getByRole('button', { name: 'New story' }).click();
    const name = page.getByRole('textbox', { name: 'Name your story' });
    await name.fill('Offline Notes');
    await name.press('Enter');
    await inEditor(page);

    // Cleared first, so only the edit's own save can report.
    await page.locator('#saved').evaluate((line) => { line.textContent = ''; line.classList.remove('error'); });
    await page.locator('#addScene').click();
    const sceneName = page.getByRole('textbox', { name: 'New scene' });
    await sceneName.fill('Second');
    await sceneName.press('Enter');
    const status = await page.locator('#saved').evaluate((line) => [line.textContent, line.classList.contains('error')]);
    assert.deepEqual(status, ['Export to save', true]);

    await page.locator('#exitStudio').click();
    assert.deepEqual(await cards(page), [{ title: 'Offline Notes', sub: 'Story · 2 scenes', cover: 'Opening scene' }]);

    await page.reload();
    await started(page);
    await enterHome(page);
    await page.getByText('Start with a scene or a drawing.').waitFor();
  });
});

// The database refuses new works as a full disk does, while window.refuseNewWorks is set.
const refuseNewWorks = refuseWrites('works', 'refuseNewWorks');

test('a new work the database refuses leaves everything as it was', async (t) => {
  const cases = [
    {
      name: 'a story from its name dialog',
      shelf: 'Story Interactive story',
      async create(page) {
        await page.getByRole('button', { name: 'New story' }).click();
        const name = page.getByRole('textbox', { name: 'Name your story' });
        await name.fill('Lost Story');
        await name.press('Enter');
      },
      dialogOpen: false,
    },
    {
      name: 'an animation from its form',
      shelf: 'Animation Frame-by-frame animation',
      async create(page) {
        await page.getByRole('button', { name: 'New animation' }).click();
        await page.getByRole('textbox', { name: 'Video title' }).fill('Lost Loop');
        await page.getByRole('button', { name: 'Create animation' }).click();
      },
      dialogOpen: true,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      await withStudio(t, { beforeLoad: refuseNewWorks }, async ({ page }) => {
        await started(page);
        await enterHome(page);
        await goTo(page, 'Create', c.shelf);
        await page.evaluate(() => { window.refuseNewWorks = true; });
        await c.create(page);
        await page.waitForFunction(() => document.getElementById('toast').classList.contains('show'));
        assert.deepEqual(await notice(page),
          { text: 'Could not save a new project. Check the available space on this device.', shown: true });

        assert.equal(await page.locator('body').getAttribute('data-screen'), c.shelf.startsWith('Story') ? 'story writing' : 'animations');
        assert.equal(await page.locator('#modal').evaluate((m) => m.open), c.dialogOpen);
        if (c.dialogOpen) {
          assert.equal(await page.getByRole('button', { name: 'Create animation' }).isEnabled(), true);
          await page.keyboard.press('Escape');
        }
        assert.deepEqual(await libraryRows(page), []);
        await goTo(page, 'Home');
        assert.equal(await page.locator('.shelf-title').textContent(), 'Your projects0');
      });
    });
  }
});

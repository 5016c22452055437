// The story map: the starter story's copy as columns of cards joined by lines,
// forward curves and backward detours measured against the laid-out cards, the
// stacked list of narrow windows, the back request, and the highlighting of the
// last play-through.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, starterColumns, skipTour } from './helper.mjs';

const starterLinks = 12;

async function openStarterCopy(page) {
  await started(page);
  await enterHome(page);
  await page.locator('#hubNav [data-page="Create"]').click();
  await page.getByRole('button', { name: 'Story Interactive story' }).click();
  await page.getByRole('button', { name: 'After the Last Train', exact: true }).click();
  await page.locator('#modal').getByRole('button', { name: 'Make a copy' }).click();
  await page.waitForFunction(() => document.body.dataset.screen === 'editor');
}

async function openMap(page, links = starterLinks) {
  await page.getByRole('button', { name: 'Story map' }).click();
  await page.waitForFunction((n) => document.querySelectorAll('#mapCards svg.connections path').length === n, links);
}

// Cards, route rows and lines in the coordinates of the map's card container.
function mapGeometry(page) {
  return page.evaluate(() => {
    const holder = document.getElementById('mapCards');
    const o = holder.getBoundingClientRect();
    const rel = (node) => {
      const r = node.getBoundingClientRect();
      return { left: r.left - o.left, right: r.right - o.left, top: r.top - o.top, bottom: r.bottom - o.top, height: r.height };
    };
    const svg = holder.querySelector('svg.connections');
    return {
      columns: [...holder.querySelectorAll('.map-column')].map((c) => [...c.querySelectorAll('.map-card')].map((card) => card.dataset.id)),
      cards: Object.fromEntries([...holder.querySelectorAll('.map-card')].map((card) => [card.dataset.id, rel(card)])),
      rows: [...holder.querySelectorAll('.route[data-to]')].map((row) => ({
        from: row.closest('.map-card').dataset.id,
        to: row.dataset.to,
        text: row.querySelector('.route-text').textContent,
        ...rel(row),
      })),
      paths: [...svg.querySelectorAll('path')].map((p) => ({ d: p.getAttribute('d'), cls: p.getAttribute('class') })),
      svg: { width: Number(svg.getAttribute('width')), height: Number(svg.getAttribute('height')) },
      scroll: { width: holder.scrollWidth, height: holder.scrollHeight },
    };
  });
}

// "M 1 2 C 3 4 5 6 7 8" -> [['M', 1, 2], ['C', 3, 4, 5, 6, 7, 8]]
function commands(d) {
  const out = [];
  for (const token of d.split(' ')) {
    if (/^[A-Z]$/.test(token)) out.push([token]);
    else out.at(-1).push(Number(token));
  }
  return out;
}

function near(actual, expected, what) {
  assert.ok(Math.abs(actual - expected) < 0.01, `${what}: ${actual}, expected ${expected}`);
}

// Checks a drawn path against the expected commands, numbers to a hundredth.
function assertPath(d, expected, what) {
  const got = commands(d);
  assert.deepEqual(got.map((c) => c[0]), expected.map((c) => c[0]), `${what}: ${d}`);
  got.forEach((c, i) => c.slice(1).forEach((v, j) => near(v, expected[i][j + 1], `${what} ${c[0]}[${j}]`)));
}

function detour(row, card) {
  const x = row.right;
  const tx = card.left;
  const bottom = Math.max(row.bottom, card.bottom) + 9;
  return [['M', x, row.top + row.height / 2], ['H', x + 13], ['V', bottom], ['H', tx - 10], ['V', card.top + 34], ['H', tx]];
}

test('the starter story\'s copy shows as columns of cards joined by lines', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openStarterCopy(page);
    await openMap(page);

    const view = page.locator('#mapView');
    assert.equal(await view.locator('.kicker').textContent(), 'PROJECT OVERVIEW');
    assert.equal(await view.getByRole('heading', { level: 1 }).textContent(), 'Story map');
    assert.equal(await page.locator('.editor-layout > .editor').isVisible(), false);
    assert.equal(await page.locator('.inspector').isVisible(), false);
    assert.deepEqual(
      await page.locator('.workspace-tab.active').allTextContents(),
      ['Story map'],
    );

    const start = page.locator('.map-card[data-id="last-train-1"]');
    assert.equal(await start.locator('.map-kind').textContent(), '01 · Start scene');
    assert.equal(await start.getByRole('heading', { level: 2 }).textContent(), 'The last train');
    assert.deepEqual(await start.locator('.route').allInnerTexts(), ['Follow the light\nTickets for the rain', 'Wait on the platform\nThe lost-property shelf']);
    assert.match(await start.locator('img.map-thumb').getAttribute('src'), /^data:image\/jpeg/);
    const ending = page.locator('.map-card[data-id="last-train-8"]');
    assert.equal(await ending.locator('.map-kind').textContent(), '08 · Ending');
    assert.equal(await ending.locator('.map-note').textContent(), 'Story ends here');
    assert.equal(await ending.locator('.route').count(), 0);

    const map = await mapGeometry(page);
    assert.deepEqual(map.columns, starterColumns);
    assert.deepEqual(map.svg, map.scroll);
    assert.equal(map.paths.length, map.rows.length);
    assert.equal(map.rows.length, starterLinks);
    // Each line, in the order of the rows, leaves its row's right edge at mid
    // height and ends at the left edge of its destination card, 34 px below its top.
    map.rows.forEach((row, i) => {
      const card = map.cards[row.to];
      const parts = commands(map.paths[i].d);
      const [, x, y] = parts[0];
      const end = parts.at(-1);
      const [tx, ty] = end[0] === 'C' ? end.slice(5) : [end[1], parts.at(-2)[1]];
      near(x, row.right, `${row.text} start x`);
      near(y, row.top + row.height / 2, `${row.text} start y`);
      near(tx, card.left, `${row.text} end x`);
      near(ty, card.top + 34, `${row.text} end y`);
      assert.equal(end[0], card.left > row.right ? 'C' : 'H', `${row.text}: ${map.paths[i].d}`);
      assert.equal(map.paths[i].cls, null);
    });

    // A forward line is a curve bending halfway between the row and the card.
    const forward = map.rows.findIndex((row) => row.text === 'Follow the light');
    const a = map.rows[forward];
    const b = map.cards['last-train-2'];
    const m = a.right + (b.left - a.right) / 2;
    assertPath(map.paths[forward].d, [['M', a.right, a.top + a.height / 2], ['C', m, a.top + a.height / 2, m, b.top + 34, b.left, b.top + 34]], 'forward');

    // The roof garden leads back up its own column: a detour below both ends.
    const back = map.rows.findIndex((row) => row.text === 'Carry a lantern to the train');
    assert.equal(map.rows[back].to, 'last-train-7');
    assertPath(map.paths[back].d, detour(map.rows[back], map.cards['last-train-7']), 'backward');

    // A destination on a route opens that scene on the desk.
    await start.getByRole('button', { name: 'Tickets for the rain' }).click();
    assert.equal(await view.isVisible(), false);
    assert.equal(await page.locator('#art').isVisible(), true);
    assert.equal(await page.locator('#sceneHeading').textContent(), 'Tickets for the rain');
    assert.deepEqual(await page.locator('.workspace-tab.active').allTextContents(), ['Draw & animate']);
  });
});

test('a choice without a destination has no line, and a choice to its own scene loops back into its card', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openStarterCopy(page);
    await page.getByRole('button', { name: 'Add choice' }).click();
    await openMap(page);
    const start = page.locator('.map-card[data-id="last-train-1"]');
    const added = start.locator('.route').nth(2);
    assert.equal(await added.innerText(), 'New choice\nChoose destination');
    assert.equal(await added.getAttribute('data-to'), null);

    await start.getByRole('button', { name: 'The last train' }).click();
    await page.getByRole('combobox', { name: 'Choice 3 destination' }).selectOption({ label: 'The last train' });
    await openMap(page, starterLinks + 1);
    const map = await mapGeometry(page);
    assert.deepEqual(map.columns, starterColumns);
    const loop = map.rows.findIndex((row) => row.text === 'New choice');
    assert.equal(map.rows[loop].from, 'last-train-1');
    assertPath(map.paths[loop].d, detour(map.rows[loop], map.cards['last-train-1']), 'loop');
  });
});

test('a choice behind a memory shows what it needs and records on its card and its dashed line', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openStarterCopy(page);
    const card = page.locator('#choices .choice-card').first();
    assert.equal(await card.locator('.memory-tag').count(), 0, 'no gate, no tags');
    await card.locator('summary', { hasText: 'Choice memory' }).click();
    await card.getByRole('textbox', { name: 'Requires earlier memory' }).fill('  found the radio ');
    await card.getByRole('textbox', { name: 'Remember when chosen' }).fill('took the train');
    assert.deepEqual(await card.locator('.memory-tag').allTextContents(), ['Needs: found the radio', 'Remembers: took the train']);
    // Folded away, the gate still shows on the card.
    await card.locator('summary', { hasText: 'Choice memory' }).click();
    assert.equal(await card.locator('.memory-tag.needs').isVisible(), true);

    const text = await card.locator('.choice-text').inputValue();
    await openMap(page);
    const map = await mapGeometry(page);
    const gated = map.rows.findIndex((row) => row.from === 'last-train-1' && row.text === text);
    const row = page.locator('.map-card[data-id="last-train-1"] .route').first();
    assert.deepEqual(await row.locator('.memory-tag').allTextContents(), ['Needs: found the radio', 'Remembers: took the train']);
    assert.match(map.paths[gated].cls ?? '', /gated/);
    assert.equal(map.paths.filter((path) => /gated/.test(path.cls ?? '')).length, 1, 'only that line is dashed');
  });
});

test('at 700 px the map is one stacked list without lines, and lines follow the window', async (t) => {
  await withStudio(t, { viewport: { width: 700, height: 900 } }, async ({ page }) => {
    await openStarterCopy(page);
    await page.getByRole('button', { name: 'Story map' }).click();
    await page.locator('.map-card').first().waitFor();
    // Two frames: the lines are drawn on the frame after the cards.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

    const narrow = await mapGeometry(page);
    assert.equal(narrow.paths.length, 0);
    assert.equal(await page.locator('#mapCards svg.connections').isVisible(), false);
    const order = starterColumns.flat();
    assert.deepEqual(narrow.columns.flat(), order);
    const cards = order.map((id) => narrow.cards[id]);
    for (let i = 1; i < cards.length; i++) {
      near(cards[i].left, cards[0].left, `${order[i]} left`);
      assert.ok(cards[i].top >= cards[i - 1].bottom, `${order[i]} lies below ${order[i - 1]}`);
    }

    await page.setViewportSize({ width: 1280, height: 900 });
    await page.waitForFunction((n) => document.querySelectorAll('#mapCards svg.connections path').length === n, starterLinks);
    const wide = await mapGeometry(page);
    assert.deepEqual(wide.svg, wide.scroll);
    const back = wide.rows.findIndex((row) => row.text === 'Carry a lantern to the train');
    assertPath(wide.paths[back].d, detour(wide.rows[back], wide.cards['last-train-7']), 'after widening');

    await page.setViewportSize({ width: 700, height: 900 });
    await page.waitForFunction(() => document.querySelectorAll('#mapCards svg.connections path').length === 0);
  });
});

test('back leaves the map for the desk, then the editor for Home', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openStarterCopy(page);
    await openMap(page);
    // Drawing shortcuts rest while the map shows.
    await page.keyboard.press('e');
    assert.equal(await page.locator('#eraser').getAttribute('aria-pressed'), 'false');

    assert.equal(await page.evaluate(() => window.ovaluneBack()), true);
    // The desk's own tour starts on a first visit; it would take the next back.
    await skipTour(page);
    assert.equal(await page.locator('#mapView').isVisible(), false);
    assert.equal(await page.locator('#art').isVisible(), true);
    assert.equal(await page.locator('.inspector').isVisible(), true);
    assert.equal(await page.evaluate(() => document.body.dataset.screen), 'editor');
    assert.deepEqual(await page.locator('.workspace-tab.active').allTextContents(), ['Draw & animate']);
    await page.keyboard.press('e');
    assert.equal(await page.locator('#eraser').getAttribute('aria-pressed'), 'true');

    assert.equal(await page.evaluate(() => window.ovaluneBack()), true);
    assert.equal(await page.evaluate(() => document.body.dataset.screen), 'home');
  });
});

test('the last play-through is highlighted on the map', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openStarterCopy(page);
    await page.locator('#playStory').click();
    for (const choice of ['Follow the light', 'Find the station bell']) {
      await page.locator('.play-choices').getByRole('button', { name: choice }).click();
    }
    await page.locator('.reader-heading h1', { hasText: 'The bell without a clapper' }).waitFor();
    await page.locator('#modal').getByRole('button', { name: 'Close' }).click();
    await openMap(page);

    assert.deepEqual(await page.locator('.map-card.visited').evaluateAll((cards) => cards.map((c) => c.dataset.id)), ['last-train-1', 'last-train-2', 'last-train-4']);
    assert.deepEqual(await page.locator('.route.visited .route-text').allTextContents(), ['Follow the light', 'Find the station bell']);
    const lines = await page.locator('#mapCards svg.connections path').evaluateAll((paths) => paths.map((p) => {
      const look = getComputedStyle(p);
      return { cls: p.getAttribute('class'), width: look.strokeWidth, color: look.stroke };
    }));
    const accent = await page.evaluate(() => {
      const probe = document.createElement('span');
      probe.style.color = 'var(--accent)';
      document.body.append(probe);
      const color = getComputedStyle(probe).color;
      probe.remove();
      return color;
    });
    const visited = { cls: 'visited', width: '2px', color: accent };
    const plain = { cls: null, width: '1.5px', color: 'rgb(102, 100, 121)' };
    assert.deepEqual(lines, [visited, plain, visited, ...Array(starterLinks - 3).fill(plain)]);
  });
});

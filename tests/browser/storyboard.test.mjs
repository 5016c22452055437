// The storyboard as a reader meets it: locked scenes and paths until found, the
// current path, the endings found (unreachable ones not counted), "Return to
// scene" back where the reader was, and the zoom toolbar, keys and gestures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, openWork, starterColumns } from './helper.mjs';

const green = 'rgb(114, 181, 158)';

async function playStarter(page) {
  await started(page);
  await enterHome(page);
  await page.locator('#hubPage').getByRole('button', { name: 'Play story' }).click();
  await page.locator('.play-choices').waitFor();
}

const reading = (page) => page.locator('#modal .reader-heading h1').textContent();

async function choose(page, text) {
  await page.locator('.play-choices').getByRole('button', { name: text }).click();
}

async function openBoard(page) {
  // Pressed where it shows: the mast sticks while the page scrolls, and a
  // scroll into view would move the page back to where the mast started.
  const box = await page.locator('#modal .dialog-head').getByRole('button', { name: 'Storyboard' }).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  // Links come on the frame after the cards.
  await page.waitForFunction(() => document.querySelectorAll('.board-graph svg.connections path').length > 0);
}

async function returnToScene(page) {
  await page.getByRole('button', { name: 'Return to scene' }).click();
  await page.locator('.play-choices').waitFor();
}

// The board as a reader sees it.
function board(page) {
  return page.evaluate(() => {
    const graph = document.querySelector('.board-graph');
    const text = (node, sel) => node.querySelector(sel)?.textContent ?? null;
    return {
      count: text(document, '.board-count'),
      columns: [...graph.querySelectorAll('.board-column')].map((c) => [...c.querySelectorAll('.board-node')].map((n) => n.dataset.id)),
      cards: Object.fromEntries([...graph.querySelectorAll('.board-node')].map((card) => [card.dataset.id, {
        state: ['active', 'known', 'locked'].filter((s) => card.classList.contains(s)).join(' '),
        title: text(card, '.board-title'),
        here: Boolean(card.querySelector('.board-here')),
        ending: text(card, '.board-ending'),
        still: Boolean(card.querySelector('img.board-still')),
        routes: [...card.querySelectorAll('.route')].map((r) => r.textContent),
      }])),
      // Route rows with their look and the look of their link, in document order.
      links: [...graph.querySelectorAll('.route[data-to]')].map((row, i) => {
        const path = graph.querySelectorAll('svg.connections path')[i];
        const look = getComputedStyle(path);
        return {
          text: row.textContent,
          row: row.className,
          path: path.getAttribute('class'),
          stroke: look.stroke,
          width: look.strokeWidth,
          dash: look.strokeDasharray,
        };
      }),
    };
  });
}

const locked = { state: 'locked', title: 'Locked scene', here: false, ending: null, still: false };

test('a reader finds scenes, paths and endings; the rest stays locked; "Return to scene" goes back to the same place', async (t) => {
  await withStudio(t, { viewport: { width: 1280, height: 560 } }, async ({ page }) => {
    await playStarter(page);
    // Part way down the page, to come back to.
    const offset = await page.locator('#modal').evaluate((modal) => {
      modal.scrollTop = 140;
      return modal.scrollTop;
    });
    assert.ok(offset > 0, 'the reading page scrolls');
    await openBoard(page);

    assert.equal(await page.locator('#modal .dialog-head h2').textContent(), 'Storyboard');
    assert.equal(await page.locator('.board-work').textContent(), 'After the Last Train');
    assert.deepEqual(await page.locator('.board-legend li').allTextContents(), ['Current path', 'Discovered', 'Locked']);
    const start = await board(page);
    assert.equal(start.count, '0 of 3 endings found');
    assert.deepEqual(start.columns, starterColumns);
    assert.deepEqual(start.cards['last-train-1'], {
      state: 'active', title: 'The last train', here: true, ending: null, still: true,
      routes: ['Follow the light', 'Wait on the platform'].map(() => 'Locked path'),
    });
    assert.deepEqual(start.cards['last-train-4'], { ...locked, routes: ['Locked path', 'Locked path'] });
    // Endings list no paths, found or not.
    assert.deepEqual(start.cards['last-train-7'], { ...locked, routes: [] });
    assert.equal(start.links.length, 12);
    for (const link of start.links) {
      assert.deepEqual([link.text, link.row, link.path, link.dash], ['Locked path', 'route', null, '4px, 5px']);
    }

    await returnToScene(page);
    assert.equal(await reading(page), 'The last train');
    assert.equal(await page.locator('#modal').evaluate((modal) => modal.scrollTop), offset);

    await choose(page, 'Follow the light');
    await choose(page, 'Find the station bell');
    await choose(page, 'Ring a second time');
    assert.equal(await reading(page), 'A place by the window');
    await openBoard(page);
    const ending = await board(page);
    assert.equal(ending.count, '1 of 3 endings found');
    assert.deepEqual(
      Object.entries(ending.cards).filter(([, c]) => c.state === 'active').map(([id]) => id),
      ['last-train-1', 'last-train-2', 'last-train-4', 'last-train-7'],
    );
    assert.deepEqual(ending.cards['last-train-7'], {
      state: 'active', title: 'A place by the window', here: true, ending: 'Ending found', still: true, routes: [],
    });
    assert.deepEqual(ending.cards['last-train-2'].routes, ['Find the station bell', 'Locked path']);
    assert.equal(ending.cards['last-train-2'].here, false);
    assert.deepEqual(ending.cards['last-train-3'], { ...locked, routes: ['Locked path', 'Locked path'] });
    const accent = await page.evaluate(() => getComputedStyle(document.querySelector('.board-node.active')).borderTopColor);
    assert.deepEqual(
      ending.links.filter((l) => l.path === 'visited').map((l) => [l.text, l.row, l.stroke, l.width, l.dash]),
      ['Follow the light', 'Find the station bell', 'Ring a second time'].map((text) => [text, 'route visited', accent, '3px', 'none']),
    );

    // Another way on from the bell: the ending just found stays found, off the current path.
    await returnToScene(page);
    await page.locator('#modal .play-history').getByRole('button', { name: 'Back' }).click();
    await choose(page, 'Climb toward the lights');
    await openBoard(page);
    const later = await board(page);
    assert.equal(later.count, '1 of 3 endings found');
    assert.deepEqual(later.cards['last-train-7'], {
      state: 'known', title: 'A place by the window', here: false, ending: 'Ending found', still: true, routes: [],
    });
    assert.equal(later.cards['last-train-6'].state, 'active');
    assert.equal(later.cards['last-train-6'].here, true);
    assert.deepEqual(later.cards['last-train-4'].routes, ['Ring a second time', 'Climb toward the lights']);
    const bell = later.links.filter((l) => l.text === 'Ring a second time' || l.text === 'Climb toward the lights');
    assert.deepEqual(bell.map((l) => [l.row, l.path]), [['route discovered', 'discovered'], ['route visited', 'visited']]);
    assert.deepEqual([bell[0].stroke, bell[0].dash], [green, 'none']);
    assert.equal(await page.locator('.board-node.known').evaluate((card) => getComputedStyle(card).borderTopColor), green);

    await returnToScene(page);
    assert.equal(await reading(page), 'The roof garden');
  });
});

// A story whose third and fourth endings lie off every road from its start.
function forks() {
  const scene = (id, name, choices = [], ending = false) =>
    ({ id, name, dialogue: '', ending, choices, paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] });
  return {
    format: 'ovalune',
    version: 1,
    mode: 'story',
    title: 'Forks',
    scenes: [
      scene('s1', 'Crossroads', [
        { text: 'Meet [name]', to: 'e1' },
        { text: '', to: 'x' },
        { text: 'Unfinished', to: '' },
      ]),
      scene('e1', 'Found you', [], true),
      scene('x', 'Side road', [{ text: 'Turn back', to: 's1' }]),
      scene('u', 'Island', [{ text: 'Swim out', to: 'e2' }]),
      scene('e2', 'Far shore', [], true),
      scene('e3', 'Lost ending', [], true),
    ],
  };
}

test('only endings reachable from the start or the current scene count; untitled and unset choices', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, forks());
    await page.getByRole('button', { name: 'Play story' }).click();
    await page.locator('.play-choices').waitFor();
    await openBoard(page);
    let now = await board(page);
    assert.equal(now.count, '0 of 1 endings found');
    assert.deepEqual(now.columns, [['s1'], ['e1', 'x']]);
    // The choice without a destination has no row; a scene without a picture no still.
    assert.deepEqual(now.cards.s1, {
      state: 'active', title: 'Crossroads', here: true, ending: null, still: false, routes: ['Locked path', 'Locked path'],
    });

    await returnToScene(page);
    await choose(page, 'Untitled choice');
    await openBoard(page);
    now = await board(page);
    assert.deepEqual(now.cards.s1.routes, ['Locked path', 'Untitled choice']);
    assert.deepEqual(now.cards.x.routes, ['Locked path']);

    await returnToScene(page);
    await page.locator('#modal .play-history').getByRole('button', { name: 'Back' }).click();
    await choose(page, 'Meet Reader');
    await openBoard(page);
    now = await board(page);
    assert.equal(now.count, '1 of 1 endings found');
    assert.deepEqual(now.cards.s1.routes, ['Meet Reader', 'Untitled choice']);
    assert.deepEqual(now.links.map((l) => l.path), ['visited', 'discovered', null]);

    // Played from the island, its ending joins the count; the lost ending never does.
    await page.locator('#modal').getByRole('button', { name: 'Close' }).click();
    await page.locator('#sceneList .scene-button', { hasText: 'Island' }).click();
    await page.getByRole('button', { name: 'Play from here' }).click();
    await page.locator('.play-choices').waitFor();
    await openBoard(page);
    now = await board(page);
    assert.equal(now.count, '1 of 2 endings found');
    assert.deepEqual(now.columns, [['s1'], ['e1', 'x'], ['u'], ['e2']]);
    assert.equal(now.cards.u.state, 'active');
    assert.equal(now.cards.u.here, true);
    assert.equal(now.cards.s1.here, false);
    assert.deepEqual(now.cards.e2, { ...locked, routes: [] });
  });
});

// The camera as the reader sees it: the read-out, which zoom buttons work, and
// where the graph and the current card sit in the viewport.
function camera(page) {
  return page.evaluate(() => {
    const view = document.querySelector('.board-scroll');
    const graph = document.querySelector('.board-graph');
    const stage = document.querySelector('.board-stage');
    const v = view.getBoundingClientRect();
    const here = document.querySelector('.board-here').closest('.board-node').getBoundingClientRect();
    const tool = (name) => document.querySelector(`.board-camera [aria-label="${name}"]`).disabled;
    return {
      readout: document.querySelector('.board-camera output').textContent,
      zoom: Number(graph.dataset.zoom),
      zoomOut: tool('Zoom out'),
      zoomIn: tool('Zoom in'),
      graph: { width: graph.offsetWidth, height: graph.offsetHeight, left: graph.getBoundingClientRect().left, top: graph.getBoundingClientRect().top },
      stage: { width: stage.offsetWidth, height: stage.offsetHeight },
      view: {
        width: view.clientWidth, height: view.clientHeight, left: view.scrollLeft, top: view.scrollTop,
        maxLeft: view.scrollWidth - view.clientWidth, maxTop: view.scrollHeight - view.clientHeight,
        centre: { x: v.left + view.clientLeft + view.clientWidth / 2, y: v.top + view.clientTop + view.clientHeight / 2 },
      },
      here: { x: here.left + here.width / 2, y: here.top + here.height / 2 },
    };
  });
}

function near(actual, expected, what, tolerance = 1) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);
}

// The current card sits at the viewport's centre as far as the scroll range allows.
function assertCentred(cam, what) {
  for (const [axis, scroll, max] of [['x', 'left', 'maxLeft'], ['y', 'top', 'maxTop']]) {
    const off = cam.here[axis] - cam.view.centre[axis];
    const atEdge = (off < 0 && cam.view[scroll] <= 0) || (off > 0 && cam.view[scroll] >= cam.view[max] - 1);
    assert.ok(Math.abs(off) <= 1 || atEdge, `${what}: the current card is ${off} px off centre along ${axis}`);
  }
}

test('the zoom toolbar clamps and disables, keys and gestures move the map, lines keep to their cards', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await playStarter(page);
    await choose(page, 'Follow the light');
    await choose(page, 'Find the station bell');
    await openBoard(page);
    const toolbar = page.getByRole('toolbar', { name: 'Map view' });
    const press = (name) => toolbar.getByRole('button', { name, exact: true }).click();

    let cam = await camera(page);
    assert.deepEqual([cam.readout, cam.zoom, cam.zoomOut, cam.zoomIn], ['100%', 1, false, false]);
    assertCentred(cam, 'on opening');

    const shown = [];
    for (let i = 0; i < 5; i++) {
      await press('Zoom in');
      shown.push((await camera(page)).readout);
    }
    assert.deepEqual(shown, ['125%', '156%', '195%', '244%', '250%']);
    cam = await camera(page);
    assert.deepEqual([cam.zoom, cam.zoomIn, cam.zoomOut], [2.5, true, false]);
    // The stage gives the scroll range of the scaled graph, in whole pixels.
    assert.deepEqual(cam.stage, { width: Math.ceil(cam.graph.width * 2.5), height: Math.ceil(cam.graph.height * 2.5) });

    // A drag pans, at the same scale.
    const box = await page.locator('.board-scroll').boundingBox();
    const before = await camera(page);
    await page.mouse.move(box.x + 600, box.y + 400);
    await page.mouse.down();
    await page.mouse.move(box.x + 450, box.y + 300, { steps: 5 });
    await page.mouse.up();
    cam = await camera(page);
    assert.equal(cam.readout, '250%');
    near(cam.view.left, before.view.left + 150, 'dragged left');
    near(cam.view.top, before.view.top + 100, 'dragged up');

    await press('Current scene');
    assertCentred(await camera(page), 'after "Current scene"');

    // The wheel zooms about the pointer: the map point under it stays put.
    const at = { x: box.x + 300, y: box.y + 200 };
    await page.mouse.move(at.x, at.y);
    const w0 = await camera(page);
    await page.mouse.wheel(0, 100);
    const w1 = await camera(page);
    near(w1.zoom, 2.5 * Math.exp(-0.35), 'wheel zoom', 1e-9);
    near(w1.graph.left + ((at.x - w0.graph.left) / w0.zoom) * w1.zoom, at.x, 'pointer x');
    near(w1.graph.top + ((at.y - w0.graph.top) / w0.zoom) * w1.zoom, at.y, 'pointer y');
    // Shift turns the wheel into a sideways pan.
    await page.keyboard.down('Shift');
    await page.mouse.wheel(0, 60);
    await page.keyboard.up('Shift');
    const w2 = await camera(page);
    assert.equal(w2.zoom, w1.zoom);
    near(w2.view.left, w1.view.left + 60, 'wheel pan left');
    near(w2.view.top, w1.view.top, 'wheel pan top');

    for (let i = 0; i < 20 && !(await camera(page)).zoomOut; i++) await press('Zoom out');
    cam = await camera(page);
    assert.deepEqual([cam.readout, cam.zoom, cam.zoomOut, cam.zoomIn], ['13%', 0.125, true, false]);

    // Keys on the board once it is clicked; "-" through the disabled button does nothing.
    await page.getByRole('region', { name: 'Story branches' }).click({ position: { x: 10, y: 10 } });
    const keyed = [];
    for (const key of ['-', '=', '+', '-']) {
      await page.keyboard.press(key);
      keyed.push((await camera(page)).readout);
    }
    assert.deepEqual(keyed, ['13%', '16%', '20%', '16%']);
    await page.keyboard.press('0');
    const fitted = await camera(page);
    await press('Zoom in');
    await press('Fit map');
    cam = await camera(page);
    assert.deepEqual(cam, fitted);
    const fit = Math.min((cam.view.width - 8) / cam.graph.width, (cam.view.height - 8) / cam.graph.height, 1);
    assert.ok(fit < 1, 'the starter does not fit at 100 %');
    near(cam.zoom, fit, 'fitted scale', 1e-9);
    assert.equal(cam.readout, `${Math.round(fit * 100)}%`);
    assert.deepEqual([cam.view.left, cam.view.top, cam.view.maxLeft, cam.view.maxTop], [0, 0, 0, 0]);

    // Lines drawn at a scale still leave their rows and meet their cards.
    const ends = await page.evaluate(() => {
      const graph = document.querySelector('.board-graph');
      const o = graph.getBoundingClientRect();
      const zoom = Number(graph.dataset.zoom);
      const paths = graph.querySelectorAll('svg.connections path');
      return [...graph.querySelectorAll('.route[data-to]')].map((row, i) => {
        const d = paths[i].getAttribute('d').split(' ').map((v) => (/^[A-Z]$/.test(v) ? v : Number(v)));
        // A curve ends on its last point; a detour on "V ty H tx".
        const [tx, ty] = d.at(-2) === 'H' ? [d.at(-1), d.at(-3)] : [d.at(-2), d.at(-1)];
        const card = graph.querySelector(`.board-node[data-id="${row.dataset.to}"]`).getBoundingClientRect();
        const r = row.getBoundingClientRect();
        return [
          [o.left + d[1] * zoom, r.right],
          [o.top + d[2] * zoom, r.top + r.height / 2],
          [o.left + tx * zoom, card.left],
          [o.top + ty * zoom, card.top + 34 * zoom],
        ];
      });
    });
    assert.equal(ends.length, 12);
    for (const [i, line] of ends.entries()) {
      for (const [j, [drawn, laid]] of line.entries()) near(drawn, laid, `line ${i} point ${j}`, 0.01);
    }
  });
});

// A straight road of `n` scenes, far too long to fit at any zoom step.
function longRoad(n) {
  const scenes = Array.from({ length: n }, (_, i) => ({
    id: `r${i}`, name: `Mile ${i}`, dialogue: '', ending: i === n - 1,
    choices: i === n - 1 ? [] : [{ text: 'On', to: `r${i + 1}` }],
    paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]],
  }));
  return { format: 'ovalune', version: 1, mode: 'story', title: 'Long road', scenes };
}

test('a map fitted below 13 % keeps its scale while dragged; any zoom step clamps back to 13 %', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, longRoad(48));
    await page.getByRole('button', { name: 'Play story' }).click();
    await page.locator('.play-choices').waitFor();
    await openBoard(page);
    const toolbar = page.getByRole('toolbar', { name: 'Map view' });
    await toolbar.getByRole('button', { name: 'Fit map' }).click();
    const fitted = await camera(page);
    assert.ok(fitted.zoom < 0.125 && fitted.zoom > 0.03, `fitted at ${fitted.zoom}`);
    assert.deepEqual([fitted.zoomOut, fitted.zoomIn], [true, false]);

    const box = await page.locator('.board-scroll').boundingBox();
    await page.mouse.move(box.x + 200, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + 400, box.y + 150, { steps: 4 });
    await page.mouse.up();
    assert.equal((await camera(page)).zoom, fitted.zoom);

    // Even a wheel step outwards lands on the floor of the zoom steps.
    await page.mouse.wheel(0, 40);
    assert.equal((await camera(page)).readout, '13%');
    await toolbar.getByRole('button', { name: 'Fit map' }).click();
    assert.equal((await camera(page)).zoom, fitted.zoom);
    await toolbar.getByRole('button', { name: 'Zoom in' }).click();
    assert.equal((await camera(page)).zoom, 0.125);
  });
});

test('on a phone the board opens at 85 % with the current scene in the middle', async (t) => {
  await withStudio(t, { viewport: { width: 390, height: 844 } }, async ({ page }) => {
    await playStarter(page);
    await choose(page, 'Wait on the platform');
    await choose(page, 'Follow the moth with the bell');
    await openBoard(page);
    const cam = await camera(page);
    assert.equal(cam.readout, '85%');
    assert.ok(cam.view.left > 0, 'scrolled to the third column');
    assertCentred(cam, 'on opening');
    assert.equal(await page.getByRole('button', { name: 'Return to scene' }).isVisible(), true);
    await returnToScene(page);
    assert.equal(await reading(page), 'The bell without a clapper');
  });
});

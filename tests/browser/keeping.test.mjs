// Nothing the maker did is lost to storage: a full disk in the middle of a save,
// two windows editing one work, and damaged records an older page left behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  withStudio, openStudio, started, enterHome, importWork, notice, readDatabase, workRows, storedRecord, storedLibrary,
  titled, seedVersion2, refuseWrites, whole,
} from './helper.mjs';

function scene(id, name, fields = {}) {
  return { id, name, dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]], ...fields };
}

const ferry = { format: 'ovalune', version: 1, mode: 'story', title: 'Night Ferry', scenes: [scene('a', 'Pier', { dialogue: 'Fog.' })] };

const manuscript = (page) => page.locator('#manuscript');
const stored = async (page) => workRows(await readDatabase(page)).map((row) => row.value);

// Every write of a work's parts fails, as on a full disk, while window.diskFull is set.
const fullDisk = refuseWrites('parts', 'diskFull');

test('a disk that fills up during a save keeps the work in memory and the stored copy whole', async (t) => {
  await withStudio(t, { beforeLoad: fullDisk }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await importWork(page, ferry);
    await page.locator('#writeTab').click();
    await manuscript(page).fill('Fog over the water.');
    const before = await storedRecord(page, (d) => d.scenes[0].dialogue === 'Fog over the water.', 'first edit');

    await page.evaluate(() => { window.diskFull = true; });
    await manuscript(page).fill('Fog over the water. A bell rings.');
    await page.locator('#saved', { hasText: 'Export to save' }).waitFor();
    assert.equal((await notice(page)).text, 'Device storage is full or unavailable. Export your project to keep a copy.');
    assert.deepEqual((await stored(page)).find((r) => r.id === before.id), before, 'the stored version is intact');

    // Home shows the work as it is in memory; opening it again keeps the edit,
    // and storage, with room again, takes it.
    await page.locator('#projectName').click();
    await page.getByRole('textbox', { name: 'Rename project' }).fill('Night Ferry, unsaved');
    await page.getByRole('textbox', { name: 'Rename project' }).press('Enter');
    await page.getByRole('button', { name: 'Return to home' }).click();
    await page.locator('.work-card', { hasText: 'Night Ferry, unsaved' }).waitFor();
    assert.deepEqual((await stored(page)).find((r) => r.id === before.id), before, 'still intact');
    await page.evaluate(() => { window.diskFull = false; });
    await page.locator('.work-card', { hasText: 'Night Ferry, unsaved' }).click();
    await page.waitForFunction(() => document.body.dataset.screen === 'editor');
    assert.equal(await manuscript(page).inputValue(), 'Fog over the water. A bell rings.');
    await storedRecord(page, (d) => d.scenes[0].dialogue === 'Fog over the water. A bell rings.', 'the refused edit, stored later');
  });
});

test('two windows of one work never write over each other\'s newer edits', async (t) => {
  await withStudio(t, {}, async ({ page, context }) => {
    await started(page);
    await enterHome(page);
    await importWork(page, ferry);
    await page.getByRole('button', { name: 'Return to home' }).click();

    const other = await context.newPage();
    await other.goto(page.url());
    await started(other);
    await other.getByRole('button', { name: 'Continue on this device' }).click();
    await other.locator('.work-card', { hasText: 'Night Ferry' }).click();
    await other.locator('#writingPanel').waitFor();

    // The first window adds a scene; the second, opened earlier, types once.
    await page.locator('.work-card', { hasText: 'Night Ferry' }).click();
    await page.locator('#writeNext').click();
    await page.getByRole('textbox', { name: 'New scene' }).fill('Lighthouse');
    await page.getByRole('textbox', { name: 'New scene' }).press('Enter');
    await storedRecord(page, (d) => d.scenes.length === 2, 'the added scene');

    await manuscript(other).fill('Fog, and a second voice.');
    const question = other.getByRole('dialog');
    await question.getByRole('heading', { name: 'Changed in another window' }).waitFor();
    assert.equal((await stored(page))[0].data.scenes.length, 2, 'the newer scene is still stored');
    await question.getByRole('button', { name: 'Keep mine as a copy' }).click();
    const copy = await storedRecord(other, (d) => d.scenes[0].dialogue === 'Fog, and a second voice.', 'the copy', titled('Night Ferry (copy)'));
    assert.equal(copy.data.scenes.length, 1);
    const original = (await stored(page)).find((r) => r.data.title === 'Night Ferry');
    assert.deepEqual(original.data.scenes.map((s) => s.name), ['Pier', 'Lighthouse']);

    // A window behind can also take the newer version and go on from it.
    await page.locator('#manuscript').fill('Both windows agree now.');
    await storedRecord(page, (d) => d.scenes.some((s) => s.dialogue === 'Both windows agree now.'), 'the first window again', titled('Night Ferry'));
    await other.getByRole('button', { name: 'Return to home' }).click();
    await other.locator('.work-card').filter({ has: other.locator('strong', { hasText: /^Night Ferry$/ }) }).click();
    await other.locator('#writingPanel').waitFor();
    await page.locator('#manuscript').fill('Both windows agree now, and more.');
    await storedRecord(page, (d) => d.scenes.some((s) => s.dialogue.endsWith('and more.')), 'a later edit', titled('Night Ferry'));
    await manuscript(other).fill('The other window again.');
    await other.getByRole('dialog').getByRole('button', { name: 'Show the newer version' }).click();
    // The newer version is read from storage, then shown: the first window wrote
    // into its second scene.
    await other.waitForFunction(() => document.querySelector('#manuscript').value !== 'The other window again.', null, { timeout: 5000 })
      .catch(() => {});
    assert.equal(await manuscript(other).inputValue(), 'Fog.');
    await other.locator('#nextPage').click();
    assert.equal(await manuscript(other).inputValue(), 'Both windows agree now, and more.');
    await other.close();
  });
});

test('damaged records of an older library are named and left alone; the rest open as always', async (t) => {
  const good = { owner: 'device', id: 'good', updated: 3000, published: false, data: ferry };
  const damaged = [
    { owner: 'device', id: 'null', updated: Date.UTC(2026, 4, 2), published: false, data: null },
    { owner: 'device', id: 'bare', updated: 2000, published: false, data: { format: 'ovalune', version: 1, mode: 'story', title: 'Torn Map' } },
  ];
  await withStudio(t, { beforeLoad: seedVersion2([good, ...damaged]) }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.locator('.work-card', { hasText: 'Night Ferry' }).waitFor();
    assert.equal(await page.locator('.work-card').count(), 1);
    assert.match((await notice(page)).text, /^2 works could not be read and were left as stored: “Torn Map” and the work saved on .+\.$/);

    const db = await readDatabase(page);
    assert.equal(db.version, 3);
    const byId = (a, b) => a.id.localeCompare(b.id);
    assert.deepEqual(db.stores.library.map((row) => row.value).sort(byId), [...damaged].sort(byId), 'the damaged records are untouched');
    assert.deepEqual(workRows(db).map((row) => [row.value.id, row.value.data]), [['good', ferry]]);

    await page.locator('.work-card', { hasText: 'Night Ferry' }).click();
    await page.waitForFunction(() => document.body.dataset.screen === 'editor');
    assert.equal(await manuscript(page).inputValue(), 'Fog.');
    assert.equal(await page.locator('#saved').textContent(), 'Saved locally', 'a work opens as stored');
  });
});

// A story of about 5 MB: one scene whose first frame is empty, and many frames
// of long strokes behind it.
function bigStory() {
  const line = (i) => ({
    layer: 'ink', tool: 'brush', color: '#252337', size: 6,
    points: Array.from({ length: 40 }, (_, k) => [(i * 7 + k * 13) % 960, (i * 11 + k * 5) % 540]),
  });
  const frames = [[], ...Array.from({ length: 120 }, (_, f) => Array.from({ length: 90 }, (_, i) => line(f * 90 + i)))];
  return { ...ferry, title: 'Heavy Ferry', scenes: [scene('a', 'Pier', { frames })] };
}

// Each edit draws one stroke on the first frame, then writes its number in the
// Dialogue box: edit k leaves k strokes and the text "Edit k". A stored state
// is whole when it is one save's: the text of edit m with m or m + 1 strokes.
test('the browser killed at any moment of editing keeps a whole, recent state', async () => {
  // A profile of the test's own, so closing a killed browser keeps it for the next start.
  const profile = mkdtempSync(join(tmpdir(), 'ovalune-profile-'));
  const studio = await openStudio({ profile });
  let current = studio;
  try {
    await started(studio.page);
    await enterHome(studio.page);
    await importWork(studio.page, bigStory());
    let done = 0;
    for (let round = 0; round < 3; round += 1) {
      const { page } = current;
      const art = await page.locator('#art').boundingBox();
      const times = [];
      const edits = 3 + round;
      for (let k = 0; k < edits; k += 1) {
        const n = done + k + 1;
        const y = art.y + 20 + (n % 20) * (art.height - 40) / 20;
        await page.mouse.move(art.x + 30, y);
        await page.mouse.down();
        await page.mouse.move(art.x + art.width - 30, y, { steps: 4 });
        await page.mouse.up();
        await page.locator('#dialogue').fill(`Edit ${n}`);
        times.push(Date.now());
        await page.waitForTimeout(150 + ((round * 137 + k * 61) % 400));
      }
      const killedAt = Date.now();
      current.kill();
      await current.close().catch(() => {});
      done += edits;

      current = await openStudio({ profile });
      // The page opens its storage (recovered after the crash) before it is read here.
      await started(current.page);
      const record = (await storedLibrary(current.page)).find((r) => r.data.title === 'Heavy Ferry');
      const strokes = record.data.scenes[0].frames[0].length;
      const text = record.data.scenes[0].dialogue;
      const m = Number(/^Edit (\d+)$/.exec(text)?.[1] ?? 0);
      assert.ok(strokes === m || strokes === m + 1, `round ${round}: a whole state (${strokes} strokes, "${text}")`);
      const settled = times.filter((at) => at < killedAt - 1000).length + done - edits;
      assert.ok(m >= settled, `round ${round}: every edit older than a second is kept (${m} of ${settled})`);
      assert.equal(record.data.scenes[0].frames.length, 121, `round ${round}: the other frames are whole`);

      // Go on editing from what was kept.
      await current.page.getByRole('button', { name: 'Continue on this device' }).click();
      await current.page.locator('.work-card', { hasText: 'Heavy Ferry' }).click();
      await whole(current.page);
      await current.page.locator('#studioTab').click();
      await current.page.locator('#art').waitFor();
      done = m;
      if (strokes > m) {
        // Text and stroke of the last edit again, so edit numbers and strokes stay in step.
        await current.page.locator('#dialogue').fill(`Edit ${strokes}`);
        done = strokes;
      }
    }
  } finally {
    await current.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  }
});

// While window.holdReads is set, reading a whole work finishes only when the
// test calls window.held.finish() or window.held.fail().
function holdWholeReads(page) {
  return page.addInitScript(() => {
    const { get, set } = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, 'oncomplete');
    Object.defineProperty(IDBTransaction.prototype, 'oncomplete', {
      configurable: true,
      get,
      set(handler) {
        const names = [...this.objectStoreNames];
        const whole = window.holdReads && this.mode === 'readonly' && names.includes('works') && names.includes('parts');
        const tx = this;
        set.call(this, !whole ? handler : (event) => {
          window.held = { finish: () => handler.call(tx, event), fail: () => tx.onerror.call(tx, event) };
        });
      },
    });
  });
}

test('a long animation shows its first frame while the rest is read, and nothing changes it before it is whole', async (t) => {
  await withStudio(t, { beforeLoad: holdWholeReads }, async ({ page }) => {
    const frames = Array.from({ length: 60 }, (_, f) => [
      { layer: 'ink', tool: 'brush', color: '#252337', size: 40, points: [[100 + 10 * f, 100], [800, 400]] },
    ]);
    const doc = { format: 'ovalune', version: 1, mode: 'animation', videoFormat: 'single', title: 'Long Kite', scenes: [scene('k', 'Kite', { frames })] };
    await started(page);
    await enterHome(page);
    await importWork(page, doc);
    await page.getByRole('button', { name: 'Return to home' }).click();
    const { revision } = workRows(await readDatabase(page)).find((row) => row.value.data?.title === 'Long Kite').value;
    const opening = async () => {
      await page.evaluate(() => { window.holdReads = true; window.held = null; });
      await page.locator('.work-card', { hasText: 'Long Kite' }).click();
      await page.waitForFunction(() => window.held);
      await page.evaluate(() => { window.holdReads = false; });
    };
    const layout = page.locator('#editor .editor-layout');
    const inert = () => layout.evaluate((node) => node.inert);

    await opening();
    assert.equal(await page.locator('#saved').textContent(), 'Opening…');
    assert.equal(await inert(), true, 'held while the rest is read');
    const strokeShown = () => page.locator('#art').evaluate((art) => art.getContext('2d').getImageData(110, 100, 1, 1).data[0] < 80);
    assert.equal(await strokeShown(), true, 'the first frame shows at once');
    await page.keyboard.press('Control+z');
    assert.equal(await strokeShown(), true, 'the undo key does nothing while it opens');
    await page.evaluate(() => window.held.finish());
    await page.locator('#frameCount', { hasText: '60' }).waitFor();
    await page.locator('#saved', { hasText: 'Saved locally' }).waitFor();
    assert.equal(await inert(), false);
    await page.locator('#frames .frame').nth(59).waitFor();

    // Left for Home before the rest arrives: Home stays.
    await page.getByRole('button', { name: 'Return to home' }).click();
    await opening();
    await page.getByRole('button', { name: 'Return to home' }).click();
    await page.evaluate(() => window.held.finish());
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => document.body.classList.contains('hub-mode')), true, 'still at Home');

    // A read that fails after the first look goes back, says so, and leaves nothing held.
    await opening();
    await page.evaluate(() => window.held.fail());
    assert.equal((await notice(page)).text, 'Could not open this project.');
    await page.waitForFunction(() => document.body.classList.contains('hub-mode'));
    assert.equal(await inert(), false);

    const after = workRows(await readDatabase(page)).find((row) => row.value.data?.title === 'Long Kite').value;
    assert.equal(after.revision, revision, 'opening wrote nothing');
  });
});

test('a dense frame read back from storage is drawn over a few moments into the same picture, and keeps every number', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    // 150 strokes of 30 points with fractions to the last digit: several times
    // what the canvas draws in one go.
    const dense = Array.from({ length: 150 }, (_, k) => ({
      layer: k % 5 ? 'ink' : 'sketch', tool: 'brush', color: k % 2 ? '#252337' : '#c0392b', size: 3 + (k % 7),
      points: Array.from({ length: 30 }, (_, p) => [40 + ((k * 37 + p * 29) % 880) + 1 / 3, 30 + ((k * 53 + p * 17) % 480) + 0.1 + 0.2]),
    }));
    const doc = {
      format: 'ovalune', version: 1, mode: 'animation', videoFormat: 'single', title: 'Dense Night',
      scenes: [scene('d', 'Dense', { frames: [dense, []] })],
    };
    await started(page);
    await enterHome(page);
    await importWork(page, doc);
    await page.getByRole('button', { name: 'Return to home' }).click();
    await page.locator('.work-card', { hasText: 'Dense Night' }).click();
    await whole(page);

    // The same strokes drawn in one go, layer by layer, over the paper.
    const differing = () => page.evaluate((lines) => {
      const art = document.getElementById('art');
      const reference = new OffscreenCanvas(art.width, art.height);
      const ctx = reference.getContext('2d');
      ctx.fillStyle = '#fff9ef';
      ctx.fillRect(0, 0, art.width, art.height);
      for (const [sketch, alpha] of [[true, 0.55], [false, 1]]) {
        const layer = new OffscreenCanvas(art.width, art.height);
        const lctx = layer.getContext('2d');
        for (const line of lines.filter((l) => (l.layer === 'sketch') === sketch)) {
          lctx.strokeStyle = line.color;
          lctx.lineWidth = line.size;
          lctx.lineCap = 'round';
          lctx.lineJoin = 'round';
          lctx.beginPath();
          line.points.forEach(([x, y], i) => (i ? lctx.lineTo(x, y) : lctx.moveTo(x, y)));
          lctx.stroke();
        }
        ctx.globalAlpha = alpha;
        ctx.drawImage(layer, 0, 0);
        ctx.globalAlpha = 1;
      }
      const want = ctx.getImageData(0, 0, art.width, art.height).data;
      const have = art.getContext('2d').getImageData(0, 0, art.width, art.height).data;
      let off = 0;
      for (let i = 0; i < want.length; i += 4) {
        if (Math.abs(want[i] - have[i]) + Math.abs(want[i + 1] - have[i + 1]) + Math.abs(want[i + 2] - have[i + 2]) > 12) off++;
      }
      return off;
    }, dense);
    let off = await differing();
    for (let tries = 0; off > 0 && tries < 50; tries++) {
      await page.waitForTimeout(50);
      off = await differing();
    }
    assert.equal(off, 0, 'pixels that differ from the frame drawn in one go');

    // A stroke added to the frame read back; the file holds the old ones exactly.
    const box = await page.locator('#art').boundingBox();
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 60, box.y + 40, { steps: 4 });
    await page.mouse.up();
    await page.locator('#projectMenu').click();
    const download = page.waitForEvent('download');
    await page.getByRole('dialog').getByRole('button', { name: 'Export project' }).click();
    const file = JSON.parse(readFileSync(await (await download).path(), 'utf8'));
    const [frame] = file.scenes[0].frames;
    assert.equal(frame.length, dense.length + 1, 'the new stroke joined the frame');
    assert.deepEqual(frame.slice(0, dense.length), dense);
  });
});

// Opening a project file through the page's hidden file input: a usable file asks
// first and is then added to the library as it was; anything else only says so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, readDatabase, enterHome, notice, workRows } from './helper.mjs';

// A 1 × 1 PNG, so the file has a picture to decode.
const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const scene = { id: 's1', name: 'Pier', dialogue: 'The last ferry waits.', ending: false, choices: [], paper: '#fff9ef', bg: dot, look: 0, fps: 4, frames: [[]], mood: 'fog' };
const project = { format: 'ovalune', version: 1, mode: 'story', title: 'Night Ferry', scenes: [scene], future: { keep: true } };

const file = (text, name = 'Night Ferry.ovalune') => ({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
const library = async (page) => workRows(await readDatabase(page));

test('a project file is confirmed, then added to the library as it was', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.locator('#openFile').setInputFiles(file(JSON.stringify(project)));
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Open Night Ferry?' }).waitFor();
    assert.ok(await dialog.getByText('A separate copy will be added to your library.').isVisible());
    assert.deepEqual(await library(page), [], 'nothing is added before the answer');

    await dialog.getByRole('button', { name: 'Open project' }).click();
    await dialog.waitFor({ state: 'hidden' });
    // The record is written after the dialog has closed.
    let records = await library(page);
    for (let tries = 0; !records.length && tries < 50; tries++) {
      await page.waitForTimeout(100);
      records = await library(page);
    }
    assert.equal(records.length, 1);
    const record = records[0].value;
    assert.equal(record.owner, 'device');
    assert.match(record.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(record.published, false);
    assert.deepEqual(record.data, project);
  });
});

test('a file that is not a usable project only shows a notice', async (t) => {
  const undecodable = { ...project, scenes: [{ ...scene, bg: 'data:image/png;base64,AAAA' }] };
  const cases = [
    ['text that is not JSON', '{"format": "ovalune",'],
    ['JSON that fails validation', JSON.stringify({ ...project, scenes: [{ ...scene, fps: 5 }] })],
    ['a background that cannot be decoded', JSON.stringify(undecodable)],
  ];
  await withStudio(t, { clock: 'paused' }, async ({ page }) => {
    await page.locator('#hubPage h1').waitFor({ state: 'attached' });
    await page.clock.runFor(600);
    await started(page);
    await enterHome(page);
    for (const [name, text] of cases) {
      await page.locator('#openFile').setInputFiles(file(text));
      await page.locator('#toast.show').waitFor({ timeout: 5000 });
      assert.deepEqual(await notice(page), { text: 'Could not open this file. Choose an Ovalune project.', shown: true }, name);
      assert.equal(await page.getByRole('dialog').isVisible(), false, name);
      assert.deepEqual(await library(page), [], name);
      assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Home', name);
      // Let the notice go, so the next file has to raise its own.
      await page.clock.runFor(3300);
      assert.equal((await notice(page)).shown, false);
    }
  });
});

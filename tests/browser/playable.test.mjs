// A story ready for readers: "Check story" on the map lists what keeps them
// from parts of it; "Export playable story" writes the starter story's copy out
// as one page, opened from disk in a fresh browser with every request refused,
// read to an ending, and resumed at the same scene after a reload, while nothing
// of the studio's storage comes into being there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, statSync, copyFileSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { withStudio, started, enterHome, skipTour, pagePath, importWork, storyDoc } from './helper.mjs';

async function openStarterCopy(page) {
  await started(page);
  await enterHome(page);
  await page.locator('#hubNav [data-page="Create"]').click();
  await page.getByRole('button', { name: 'Story Interactive story' }).click();
  await page.getByRole('button', { name: 'After the Last Train', exact: true }).click();
  await page.locator('#modal').getByRole('button', { name: 'Make a copy' }).click();
  await page.waitForFunction(() => document.body.dataset.screen === 'editor');
  await skipTour(page);
}

// The file in a browser of its own: a fresh profile, and every request but the
// file itself refused and recorded.
async function openFile(file) {
  const profile = mkdtempSync(join(tmpdir(), 'story-file-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1100, height: 800 },
  });
  const url = pathToFileURL(file).href;
  const requests = [];
  await context.route('**/*', (route) => {
    if (route.request().url() === url) return route.continue();
    requests.push(route.request().url());
    return route.abort();
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('console', (message) => errors.push(new Error(`console: ${message.text()}`)));
  await page.goto(url);
  return {
    page, requests, errors,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

const sceneHeading = (page) => page.locator('#modal .reader-heading h1');

test('a story exported as one page plays from disk, resumes after a reload and keeps to its own storage', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'story-file-'));
  const file = join(folder, 'story.html');
  await withStudio(t, {}, async ({ page }) => {
    await openStarterCopy(page);
    await page.getByRole('button', { name: 'Project menu' }).click();
    const download = page.waitForEvent('download');
    await page.getByRole('dialog').getByRole('button', { name: 'Export playable story' }).click();
    const saved = await download;
    assert.equal(saved.suggestedFilename(), 'After the Last Train.html');
    copyFileSync(await saved.path(), file);
  });

  const html = readFileSync(file, 'utf8');
  assert.match(html, /^<!doctype html>/);
  assert.match(html, /<script type="application\/json" id="story"[^>]*>\{"format":"ovalune"/);
  // The story's own pictures and the built-in cover are inside, once.
  assert.equal(html.split('data:image/jpeg;base64,').length - 1, 1);
  const size = statSync(file).size;
  assert.ok(size < statSync(pagePath).size / 2, `the file is ${size} bytes`);

  const reader = await openFile(file);
  try {
    const { page } = reader;
    await sceneHeading(page).filter({ hasText: 'The last train' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Back' }).isDisabled(), true);
    for (const [choice, next] of [
      ['Follow the light', 'Tickets for the rain'],
      ['Find the station bell', 'The bell without a clapper'],
      ['Ring a second time', 'A place by the window'],
    ]) {
      await page.getByRole('button', { name: choice }).click();
      await sceneHeading(page).filter({ hasText: next }).waitFor();
    }
    assert.equal(await page.locator('#modal .reader-kicker').textContent(), 'Ending');
    assert.equal(await page.locator('.play-choices').textContent(), 'The end');
    // The picture is painted: the middle of the band is not the paper alone.
    const painted = await page.locator('canvas.reader-picture').evaluate((c) => {
      const [r, g, b] = c.getContext('2d').getImageData(480, 270, 1, 1).data;
      return `${r},${g},${b}`;
    });
    assert.notEqual(painted, '255,249,239');

    await page.getByRole('button', { name: 'Storyboard' }).click();
    assert.equal(await page.locator('.board-count').textContent(), '1 of 3 endings found');
    assert.deepEqual(await page.locator('.board-node.active .board-title').allTextContents(),
      ['The last train', 'Tickets for the rain', 'The bell without a clapper', 'A place by the window']);
    await page.getByRole('button', { name: 'Return to scene' }).click();

    await page.getByText('Reader name').click();
    await page.getByLabel('Name used in stories').fill('  Ada ');
    await page.getByRole('button', { name: 'Use name' }).click();
    await sceneHeading(page).filter({ hasText: 'A place by the window' }).waitFor();

    await page.reload();
    await sceneHeading(page).filter({ hasText: 'A place by the window' }).waitFor();
    // The trail came back with the place: one step back is the scene before.
    await page.getByRole('button', { name: 'Back' }).click();
    await sceneHeading(page).filter({ hasText: 'The bell without a clapper' }).waitFor();

    // Closing the reading page leaves a cover that continues where the reader was.
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('heading', { name: 'After the Last Train', level: 1 }).waitFor();
    await page.getByRole('button', { name: 'Continue reading' }).click();
    await sceneHeading(page).filter({ hasText: 'The bell without a clapper' }).waitFor();

    const stored = await page.evaluate(async () => ({
      keys: Object.keys(localStorage).sort(),
      databases: (await indexedDB.databases()).map((db) => db.name),
    }));
    assert.deepEqual(stored.databases, []);
    assert.equal(stored.keys.length, 3);
    assert.ok(stored.keys.every((key) => key.startsWith('story-file.')), stored.keys.join(' '));
    assert.equal(await page.evaluate(() => localStorage.getItem('story-file.reader-name')), '"Ada"');
    assert.deepEqual(reader.requests, []);
    assert.deepEqual(reader.errors, []);
  } finally {
    await reader.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('"Check story" lists each finding with its scene a click away, and says so when there is none', async (t) => {
  const doc = storyDoc('Loose Ends', ['Start.', 'Middle.', 'End.']);
  // The start also offers an unfinished choice; a scene and an ending hang loose.
  doc.scenes[0].choices.push({ text: 'Wander off', to: '' });
  doc.scenes.push(
    { ...doc.scenes[1], id: 'lost', name: 'Lost room', choices: [{ text: 'Back', to: 's1' }] },
    { ...doc.scenes[2], id: 'far', name: 'Far shore' },
  );
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await importWork(page, doc);
    await page.getByRole('button', { name: 'Story map' }).click();
    await page.getByRole('button', { name: 'Check story' }).click();
    const check = page.getByRole('region', { name: 'Story check' });
    await check.getByRole('heading', { name: '3 to look at' }).waitFor();
    assert.deepEqual(await check.locator('.check-text').allTextContents(), [
      '“Lost room”: no route from the first scene reaches it.',
      '“Wander off” in “Scene 1” has no destination.',
      'Ending “Far shore”: no route reaches it.',
    ]);
    await check.getByRole('button', { name: 'Open scene Lost room' }).click();
    await page.locator('#sceneHeading', { hasText: 'Lost room' }).waitFor();

    // Fixed in the editor, the check on the map follows.
    await page.getByRole('combobox', { name: 'Choice 1 destination' }).selectOption({ label: 'Far shore' });
    await page.getByRole('button', { name: 'Story map' }).click();
    await page.locator('#mapCards').getByRole('button', { name: 'Scene 1', exact: true }).click();
    await page.getByRole('combobox', { name: 'Choice 2 destination' }).selectOption({ label: 'Lost room' });
    await page.getByRole('button', { name: 'Story map' }).click();
    await check.getByText('No problems found: every scene and ending can be reached.').waitFor();
    assert.equal(await check.locator('.check-item').count(), 0);
  });
});

// Device storage and preferences in the page: the older single-project database,
// a browser without IndexedDB, and stored preferences.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, readDatabase, readLocalJSON, enterHome, notice, workRows } from './helper.mjs';

const scene = { id: 's1', name: 'Pier', dialogue: 'The last ferry waits.', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] };
const project = { format: 'ovalune', version: 1, mode: 'story', title: 'Night Ferry', scenes: [scene], studioNote: 'kept' };

// Creates the version-1 database in the page's origin before the studio's scripts
// run, once per browser profile; the studio's own opening is queued behind it.
function seedVersion1(current) {
  return (page) => page.addInitScript((stored) => {
    if (sessionStorage.getItem('__v1seeded')) return;
    sessionStorage.setItem('__v1seeded', '1');
    const request = indexedDB.open('ovalune-studio', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('projects').put(stored, 'current');
    request.onsuccess = () => request.result.close();
  }, current);
}

test('a version-1 database is migrated on first open', async (t) => {
  const cases = [
    { name: 'a valid project becomes one guest record', current: project, migrated: true },
    { name: 'an invalid project is dropped', current: { ...project, version: '1' }, migrated: false },
  ];
  for (const { name, current, migrated } of cases) {
    await t.test(name, async (t) => {
      await withStudio(t, { beforeLoad: seedVersion1(current) }, async ({ page }) => {
        await started(page);
        const db = await readDatabase(page);
        assert.equal(db.version, 3);
        assert.deepEqual(db.stores.projects, [{ key: 'current', value: current }], 'the old store stays');
        assert.deepEqual(db.stores.profiles, []);
        if (migrated) {
          assert.equal(workRows(db).length, 1);
          const { key, value } = workRows(db)[0];
          assert.equal(value.owner, 'device');
          assert.match(value.id, /^[0-9a-z]+$/);
          assert.deepEqual(key, ['device', value.id]);
          assert.equal(typeof value.updated, 'number');
          assert.deepEqual(value.data, project);
        } else {
          assert.deepEqual(workRows(db), []);
        }
        assert.notEqual((await notice(page)).text, 'Device storage is unavailable. Export projects before closing.');
        // The guest library with its migrated work opens as any other.
        await enterHome(page);
      });
    });
  }
});

test('without IndexedDB the page says so at start-up and stays usable', async (t) => {
  await withStudio(t, { noIndexedDB: true }, async ({ page }) => {
    await started(page);
    assert.deepEqual(await notice(page),
      { text: 'Device storage is unavailable. Export projects before closing.', shown: true });
    await enterHome(page);
    assert.equal(await page.locator('#hubNav').isVisible(), true);
    await page.locator('#hubNav').getByRole('button', { name: 'Explore', exact: true }).click();
    await page.getByRole('heading', { name: 'Explore', exact: true }).waitFor();
  });
});

test('stored preferences are laid over the defaults, applied as body marks and written back whole', async (t) => {
  const local = { 'ovalune.prefs': JSON.stringify({ theme: 'dusk', future: 1 }) };
  await withStudio(t, { local }, async ({ page }) => {
    await started(page);
    const marks = await page.evaluate(() => {
      const body = document.body;
      const names = ['data-nav', 'data-nav-labels', 'data-nav-finish', 'data-nav-match', 'data-accent', 'data-motion', 'data-theme', 'data-font'];
      return {
        ...Object.fromEntries(names.map((name) => [name, body.getAttribute(name)])),
        '--dock-opacity': body.style.getPropertyValue('--dock-opacity'),
      };
    });
    assert.deepEqual(marks, {
      'data-nav': 'bottom',
      'data-nav-labels': 'true',
      'data-nav-finish': 'glass',
      'data-nav-match': 'false',
      'data-accent': 'violet',
      'data-motion': 'system',
      'data-theme': 'dusk',
      'data-font': 'default',
      '--dock-opacity': '0.72',
    });
    assert.deepEqual(await readLocalJSON(page, 'ovalune.prefs'), {
      nav: 'bottom',
      writingLevel: 'simple',
      animationLevel: 'simple',
      navLabels: true,
      navFinish: 'glass',
      navMatchTheme: false,
      navTransparency: 28,
      accent: 'violet',
      motion: 'system',
      theme: 'dusk',
      font: 'default',
      future: 1,
    });
  });
});

// The page shell as a person meets it: start-up, the road from Welcome to Home,
// the launch screen's time, notices, the one dialog, the back request and the dock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, readDatabase, screenHeading, enterHome, notice, finishSetup, skipTour } from './helper.mjs';

const project = {
  format: 'ovalune', version: 1, mode: 'story', title: 'Night Ferry',
  scenes: [{ id: 's1', name: 'Pier', dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] }],
};

const back = (page) => page.evaluate(() => window.ovaluneBack());
const dock = (page) => page.locator('#hubNav');

// The dock as marked: which tabs are current, which carry aria-current, and the dock's own marks.
function dockMarks(page) {
  return dock(page).evaluate((nav) => ({
    current: [...nav.children].filter((tab) => tab.classList.contains('current')).map((tab) => tab.dataset.page),
    ariaCurrent: [...nav.children].filter((tab) => tab.hasAttribute('aria-current'))
      .map((tab) => `${tab.dataset.page}=${tab.getAttribute('aria-current')}`),
    noSelection: nav.classList.contains('no-selection'),
    activeIndex: nav.style.getPropertyValue('--active-index'),
  }));
}

test('start-up shows Welcome, and continuing on this device passes Setup to Home with the profile stored', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    assert.equal(await screenHeading(page), 'Sign in to Ovalune');
    for (const name of ['Continue with Google', 'Continue with Email', 'Continue with Discord', 'Continue on this device']) {
      assert.ok(await page.getByRole('button', { name }).isVisible(), name);
    }
    assert.equal(await dock(page).isVisible(), false, 'no dock on Welcome');
    assert.equal(await back(page), false, 'back on Welcome is the host\'s');

    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();
    assert.ok(await page.getByText('Pick the look and layout of your studio. You can change them later in Settings.').isVisible());
    assert.equal(await dock(page).isVisible(), false, 'no dock on Setup');
    assert.equal(await back(page), false, 'back on Setup is the host\'s');

    await finishSetup(page);
    assert.equal(await dock(page).isVisible(), true, 'the dock shows on Home');
    assert.deepEqual((await dockMarks(page)).ariaCurrent, ['Home=page']);
    assert.equal(await back(page), false, 'back on Home is the host\'s');

    const db = await readDatabase(page);
    const profiles = db.stores.profiles;
    assert.equal(profiles.length, 1);
    assert.equal(profiles[0].key, 'device');
    assert.equal(profiles[0].value.setup, true);
    assert.equal(profiles[0].value.name, 'Ovalune artist');

    // A guest without a session starts on Welcome again; the stored profile then skips Setup.
    await page.reload();
    await started(page);
    assert.equal(await screenHeading(page), 'Sign in to Ovalune');
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();
    assert.equal(await dock(page).isVisible(), true);
  });
});

test('the launch screen stays 600 ms, and under reduced motion only until start-up is done', async (t) => {
  const cases = [
    { name: 'no preference', options: {}, splash: 600 },
    { name: 'reduced motion in the browser', options: { reducedMotion: 'reduce' }, splash: 0 },
    { name: 'reduced motion in the preferences', options: { local: { 'ovalune.prefs': '{"motion":"reduced"}' } }, splash: 0 },
  ];
  for (const { name, options, splash } of cases) {
    await t.test(name, async (t) => {
      await withStudio(t, { ...options, clock: 'paused' }, async ({ page }) => {
        const launch = page.locator('#launchScreen');
        // Start-up has finished once the first screen is built under the launch screen.
        await page.locator('#hubPage h1').waitFor({ state: 'attached' });
        if (splash) {
          await page.clock.runFor(500);
          assert.equal(await launch.count(), 1, 'still there at 500 ms');
          await page.clock.runFor(100);
        } else {
          assert.equal(await launch.count(), 1, 'the paused clock holds even a 0 ms timer');
          await page.clock.runFor(1);
        }
        await launch.waitFor({ state: 'detached', timeout: 2000 });
        await started(page);
        assert.equal(await screenHeading(page), 'Sign in to Ovalune');
      });
    });
  }
});

test('a second notice replaces the first and restarts its 3300 ms', async (t) => {
  await withStudio(t, { noIndexedDB: true, clock: 'paused' }, async ({ page }) => {
    await page.locator('#hubPage h1').waitFor({ state: 'attached' });
    await page.clock.runFor(600);
    await started(page);
    assert.deepEqual(await notice(page),
      { text: 'Device storage is unavailable. Export projects before closing.', shown: true });

    await page.clock.runFor(2000);
    await page.locator('#openFile').setInputFiles({ name: 'notes.ovalune', mimeType: 'application/json', buffer: Buffer.from('not json') });
    await page.locator('#toast', { hasText: 'Could not open this file.' }).waitFor();

    // The first notice's time (3300 ms from start-up) passes; the second stays.
    await page.clock.runFor(3299);
    assert.deepEqual(await notice(page), { text: 'Could not open this file. Choose an Ovalune project.', shown: true });
    await page.clock.runFor(1);
    assert.equal((await notice(page)).shown, false);
    await page.locator('#toast').waitFor({ state: 'hidden', timeout: 2000 });
  });
});

// Nothing in the page asks for a name yet, so the dialog is driven through the
// sign-in dialog of a build with no community connected.
test('the sign-in dialog closes by its button, Escape and the back request, and leads on to Setup', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    const dialog = page.getByRole('dialog');
    const closers = [
      ['Google', () => dialog.getByRole('button', { name: 'Close' }).click()],
      ['Email', () => page.keyboard.press('Escape')],
      ['Discord', async () => assert.equal(await back(page), true, 'back closes the dialog')],
    ];
    for (const [method, close] of closers) {
      await page.getByRole('button', { name: `Continue with ${method}` }).click();
      await dialog.getByRole('heading', { name: `${method} sign-in` }).waitFor();
      assert.ok(await dialog.getByText('This build has no online community connected yet. You can create and keep projects on this device.').isVisible());
      await close();
      await dialog.waitFor({ state: 'hidden' });
      assert.equal(await screenHeading(page), 'Sign in to Ovalune', `${method}: still on Welcome`);
    }
    assert.equal(await back(page), false, 'with the dialog gone, back on Welcome is the host\'s');

    await page.getByRole('button', { name: 'Continue with Email' }).click();
    await dialog.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();
    assert.equal(await dialog.isVisible(), false);
  });
});

test('the back request and the dock marks on every hub screen reachable from Home', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    const tab = (name) => dock(page).getByRole('button', { name, exact: true });
    const settingsButton = page.getByRole('button', { name: 'Settings', exact: true });
    const onScreen = (name) => page.waitForFunction((screen) => document.body.dataset.screen === screen
      && document.querySelector('#hubPage .hub-view'), name.toLowerCase());
    const marked = (name, index) => ({ current: [name], ariaCurrent: [`${name}=page`], noSelection: false, activeIndex: String(index) });
    const unmarked = { current: [], ariaCurrent: [], noSelection: true, activeIndex: '0' };

    for (const [name, index] of [['Explore', 1], ['Create', 2], ['Profile', 3]]) {
      await tab(name).click();
      await onScreen(name);
      assert.deepEqual(await dockMarks(page), marked(name, index), name);
      assert.equal(await back(page), true, `back on ${name}`);
      await onScreen('Home');
      assert.deepEqual(await dockMarks(page), marked('Home', 0), `back from ${name}`);
    }

    // Settings returns to where it was entered from.
    for (const origin of ['Home', 'Explore']) {
      await tab(origin).click();
      await onScreen(origin);
      await settingsButton.click();
      await onScreen('Settings');
      assert.deepEqual(await dockMarks(page), unmarked, `Settings from ${origin}`);
      assert.equal(await settingsButton.isVisible(), false, 'no settings button on Settings');
      assert.equal(await back(page), true, `back on Settings from ${origin}`);
      await onScreen(origin);
      assert.equal(await settingsButton.isVisible(), true);
    }

    // An open dialog goes first; the screen stays.
    await tab('Explore').click();
    await onScreen('Explore');
    await page.locator('#openFile').setInputFiles({ name: 'ferry.ovalune', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(project)) });
    await page.getByRole('dialog').getByRole('heading', { name: 'Open Night Ferry?' }).waitFor();
    assert.equal(await back(page), true);
    await page.getByRole('dialog').waitFor({ state: 'hidden' });
    assert.equal(await screenHeading(page), 'Explore');
  });
});

// A screen change starts the new screen at its top, whatever the last one was
// scrolled to: the editor's top bar is in the window when a work opens from a
// Home scrolled to its end, and Home is at its top again on the way back.
test('every screen starts at its top', async (t) => {
  for (const viewport of [{ width: 1280, height: 500 }, { width: 390, height: 844 }]) {
    await t.test(`${viewport.width} x ${viewport.height}`, async (t) => {
      await withStudio(t, { viewport }, async ({ page }) => {
        await started(page);
        await enterHome(page);
        await page.locator('#openFile').setInputFiles({ name: 'ferry.ovalune', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(project)) });
        await page.getByRole('dialog').getByRole('button', { name: 'Open project' }).click();
        await page.locator('#exitStudio').waitFor();
        // The editor's first tour may scroll to its control; later openings have none.
        await skipTour(page);
        await page.getByRole('button', { name: 'Return to home' }).click();

        await page.locator('.work-card').scrollIntoViewIfNeeded();
        await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
        assert.ok(await page.evaluate(() => window.scrollY) > 0, 'Home scrolls at this size');
        await page.locator('.work-card', { hasText: 'Night Ferry' }).click();
        await page.locator('#exitStudio').waitFor();
        assert.equal(await page.evaluate(() => window.scrollY), 0);
        assert.ok((await page.locator('#exitStudio').boundingBox()).y >= 0, 'the top bar is in the window');

        await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
        await page.getByRole('button', { name: 'Return to home' }).click();
        await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();
        assert.equal(await page.evaluate(() => window.scrollY), 0);
      });
    });
  }
});

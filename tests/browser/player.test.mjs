// The story player on its reading page: a route through memories, "Back" and
// "Restart story", the reader's name, discoveries kept per story (and merged with
// another window's), the bookmark that "Play story" and "Continue reading" resume,
// and what never resumes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, openWork, readLocalJSON, notice, pageUrl } from './helper.mjs';

function scene(id, name, fields = {}) {
  return { id, name, dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]], ...fields };
}

const longText = Array.from({ length: 40 }, (_, i) => `Line ${i + 1} of the bridge, where the river keeps talking.`).join('\n');

const radioNight = {
  format: 'ovalune',
  version: 1,
  mode: 'story',
  title: 'Radio Night',
  scenes: [
    scene('a', 'Platform', {
      dialogue: 'Hello [name].',
      choices: [
        { text: 'Take the radio', to: 'b', remember: 'Radio' },
        { text: 'Walk on', to: 'b' },
        { text: 'Look around', to: 'd' },
        { text: 'Unfinished', to: '' },
      ],
    }),
    scene('b', 'Bridge', { dialogue: longText, choices: [{ text: 'Tune in', to: 'c', requires: 'RADIO' }] }),
    scene('c', 'Signal', { ending: true, dialogue: 'The end of the night.', choices: [{ text: 'Again', to: 'a' }] }),
    scene('d', 'Empty room'),
  ],
};

const reader = (page) => page.locator('#modal.reading-page');
const heading = (page) => reader(page).locator('.reader-heading h1');
const choiceButtons = (page) => reader(page).locator('.play-choices button');
const choose = (page, name) => reader(page).locator('.play-choices').getByRole('button', { name }).click();
const backButton = (page) => reader(page).getByRole('button', { name: 'Back' });
const closeReader = (page) => reader(page).getByRole('button', { name: 'Close' }).click();
const bookmark = (page, story) => readLocalJSON(page, `ovalune.read-place.${JSON.stringify(['device', story])}`);

// Before the page loads, wraps the writes of discoveries: 'count' tallies them in
// window.storyboardWrites, 'refuse' fails them as a full storage would.
function watchDiscoveryWrites(page, mode) {
  return page.addInitScript((how) => {
    window.storyboardWrites = 0;
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key.startsWith('ovalune.storyboard.')) {
        if (how === 'refuse') throw new DOMException('full', 'QuotaExceededError');
        window.storyboardWrites += 1;
      }
      return setItem.call(this, key, value);
    };
  }, mode);
}

async function seeScene(page, name) {
  await heading(page).filter({ hasText: name }).waitFor();
}

test('a route through memories, with Back and Restart story', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, radioNight);
    await page.locator('#playStory').click();
    await seeScene(page, 'Platform');
    assert.equal(await reader(page).locator('.reader-mast h2').textContent(), 'Radio Night');
    assert.equal(await reader(page).locator('.reader-prose').textContent(), 'Hello Reader.');
    assert.deepEqual(await choiceButtons(page).allTextContents(), ['Take the radio', 'Walk on', 'Look around', 'Unfinished']);
    assert.equal(await reader(page).getByRole('button', { name: 'Unfinished' }).isDisabled(), true);
    assert.equal(await reader(page).locator('.play-choices').getByText('Choose destination in editor').isVisible(), true);
    assert.equal(await backButton(page).isDisabled(), true);

    // Without the radio the bridge offers nothing, and the way back stays open.
    await choose(page, 'Walk on');
    await seeScene(page, 'Bridge');
    assert.equal(await choiceButtons(page).count(), 0);
    assert.equal(await reader(page).locator('.play-note').textContent(), 'No choice unlocked on this route. Go back to try another path.');
    assert.equal(await backButton(page).isDisabled(), false);

    await backButton(page).click();
    await seeScene(page, 'Platform');
    await choose(page, 'Take the radio');
    await seeScene(page, 'Bridge');
    assert.deepEqual(await choiceButtons(page).allTextContents(), ['Tune in']);
    await choose(page, 'Tune in');
    await seeScene(page, 'Signal');
    // An ending offers none of the choices it still holds.
    assert.equal(await reader(page).locator('.reader-kicker').textContent(), 'Ending');
    assert.equal(await choiceButtons(page).count(), 0);
    assert.equal(await reader(page).locator('.play-note').textContent(), 'The end');

    // Going back forgets the memory set on the undone step.
    await backButton(page).click();
    await backButton(page).click();
    await choose(page, 'Walk on');
    assert.equal(await choiceButtons(page).count(), 0);

    await reader(page).getByRole('button', { name: 'Restart story' }).click();
    await seeScene(page, 'Platform');
    assert.equal(await backButton(page).isDisabled(), true);
    await choose(page, 'Look around');
    await seeScene(page, 'Empty room');
    assert.equal(await reader(page).locator('.play-note').textContent(), 'This scene has no choices yet.');
  });
});

test('the reader name shows literally in headings, passages and choices', async (t) => {
  const doc = structuredClone(radioNight);
  doc.scenes[0].name = 'Platform for [name]';
  doc.scenes[0].choices[1].text = 'Walk on, [name]';
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, doc);
    await page.locator('#playStory').click();
    await seeScene(page, 'Platform for Reader');
    await reader(page).getByText('Reader name', { exact: true }).click();
    const input = reader(page).getByLabel('Name used in stories');
    assert.equal(await input.inputValue(), 'Reader');
    await input.fill('  Ana $& $1  ');
    await reader(page).getByRole('button', { name: 'Use name' }).click();
    await seeScene(page, 'Platform for Ana $& $1');
    assert.equal(await reader(page).locator('.reader-prose').textContent(), 'Hello Ana $& $1.');
    assert.equal(await reader(page).getByRole('button', { name: 'Walk on, Ana $& $1' }).count(), 1);
    assert.equal(await readLocalJSON(page, 'ovalune.reading-name.device'), 'Ana $& $1');
  });
});

test('discoveries: a known scene writes nothing, and two windows keep each other\'s finds', async (t) => {
  await withStudio(t, {}, async ({ context, page }) => {
    await watchDiscoveryWrites(page, 'count');
    await page.reload();
    await started(page);
    await enterHome(page);

    const other = await context.newPage();
    await watchDiscoveryWrites(other, 'count');
    await other.goto(pageUrl);
    await started(other);
    await other.getByRole('button', { name: 'Continue on this device' }).click();
    await other.getByRole('heading', { name: 'Home', exact: true }).waitFor();

    // Both windows start the starter story, so both hold what was stored then.
    await page.getByRole('button', { name: 'Play story' }).click();
    await seeScene(page, 'The last train');
    await other.getByRole('button', { name: 'Play story' }).click();
    await seeScene(other, 'The last train');

    await choose(page, 'Follow the light');
    await seeScene(page, 'Tickets for the rain');
    const writes = await page.evaluate(() => window.storyboardWrites);
    await backButton(page).click();
    await seeScene(page, 'The last train');
    await choose(page, 'Follow the light');
    await seeScene(page, 'Tickets for the rain');
    assert.equal(await page.evaluate(() => window.storyboardWrites), writes, 'scenes and routes found before are not written again');

    await choose(other, 'Wait on the platform');
    await seeScene(other, 'The lost-property shelf');
    const stored = await readLocalJSON(page, `ovalune.storyboard.${JSON.stringify(['device', 'starter/last-train'])}`);
    assert.deepEqual(stored.nodes.sort(), ['last-train-1', 'last-train-2', 'last-train-3']);
    assert.deepEqual(stored.routes.map((r) => JSON.parse(r)[2]).sort(), ['Follow the light', 'Wait on the platform']);
  });
});

test('a refused discovery write is reported once play goes on', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await watchDiscoveryWrites(page, 'refuse');
    await page.reload();
    await started(page);
    await enterHome(page);
    await page.getByRole('button', { name: 'Play story' }).click();
    await seeScene(page, 'The last train');
    assert.deepEqual(await notice(page), { text: 'Storyboard progress is available for this visit.', shown: true });
    await choose(page, 'Follow the light');
    await seeScene(page, 'Tickets for the rain');
  });
});

test('Play story resumes the bookmark; Play from here, Read from here and Restart story never do', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, radioNight);
    await page.locator('#playStory').click();
    await choose(page, 'Walk on');
    await seeScene(page, 'Bridge');
    // The bookmark follows the reader's scrolling after a short pause.
    await reader(page).evaluate((modal) => { modal.scrollTop = 300; });
    await page.waitForFunction(() => {
      const key = Object.keys(localStorage).find((k) => k.startsWith('ovalune.read-place.'));
      return key && JSON.parse(localStorage.getItem(key)).offset === 300;
    });
    await reader(page).evaluate((modal) => { modal.scrollTop = 420; });
    await closeReader(page);
    const key = await page.evaluate(() => Object.keys(localStorage).find((k) => k.startsWith('ovalune.read-place.')));
    const saved = await readLocalJSON(page, key);
    assert.deepEqual({ ...saved, routes: saved.routes.length }, { scene: 'b', trail: ['a'], routes: 1, offset: 420 });

    await page.locator('#playStory').click();
    await seeScene(page, 'Bridge');
    assert.equal(await reader(page).evaluate((modal) => modal.scrollTop), 420);
    assert.equal(await backButton(page).isDisabled(), false);
    await closeReader(page);

    // From the scene on show, never from the bookmark.
    await page.locator('#sceneList').getByRole('button', { name: /Empty room/ }).click();
    await page.getByRole('button', { name: 'Play from here' }).click();
    await seeScene(page, 'Empty room');
    assert.equal(await backButton(page).isDisabled(), true);
    await closeReader(page);
    await page.getByRole('button', { name: 'Story writing' }).click();
    await page.getByRole('button', { name: 'Read from here' }).click();
    await seeScene(page, 'Empty room');
    await reader(page).getByRole('button', { name: 'Restart story' }).click();
    await seeScene(page, 'Platform');
    await closeReader(page);

    // Restarting overwrote the bookmark with the first scene and no trail.
    await page.locator('#playStory').click();
    await seeScene(page, 'Platform');
    assert.equal(await backButton(page).isDisabled(), true);
  });
});

test('closing a story on Home offers Continue reading, which resumes there', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    assert.equal(await page.locator('.resume-shelf').count(), 0);
    await page.getByRole('button', { name: 'Play story' }).click();
    await choose(page, 'Follow the light');
    await seeScene(page, 'Tickets for the rain');
    await closeReader(page);

    const shelf = page.locator('.resume-shelf');
    await shelf.waitFor();
    assert.equal(await shelf.locator('strong').textContent(), 'After the Last Train');
    assert.deepEqual(await bookmark(page, 'starter/last-train').then((b) => [b.scene, b.trail]), ['last-train-2', ['last-train-1']]);
    await shelf.getByRole('button', { name: 'Continue reading' }).click();
    await seeScene(page, 'Tickets for the rain');
    await closeReader(page);

    // The shelf's starter offers the same place.
    await page.locator('#hubNav [data-page="Create"]').click();
    await page.getByRole('button', { name: 'Story Interactive story' }).click();
    await page.getByRole('button', { name: 'After the Last Train', exact: true }).click();
    await page.locator('#modal').getByRole('button', { name: 'Continue reading' }).click();
    await seeScene(page, 'Tickets for the rain');
  });
});

// Whatever ends the reading on Home, the shelf names and opens the story last read.
test('Home\'s Continue reading follows the last story however its reading ended', async (t) => {
  const ends = [
    ['the storyboard\'s Close button', async (page) => {
      await reader(page).getByRole('button', { name: 'Storyboard' }).click();
      await page.locator('#modal.storyboard').getByRole('button', { name: 'Close' }).click();
    }],
    ['Escape on the storyboard', async (page) => {
      await reader(page).getByRole('button', { name: 'Storyboard' }).click();
      await page.locator('#modal.storyboard').waitFor();
      await page.keyboard.press('Escape');
    }],
    ['Escape on the reading page', async (page) => {
      await reader(page).waitFor();
      await page.keyboard.press('Escape');
    }],
  ];
  await withStudio(t, {}, async ({ page }) => {
    // Home redraws when the dialog's close event comes, a moment after it hides.
    const shelfTitle = async (expected) => {
      await page.locator('.resume-shelf strong', { hasText: expected }).waitFor({ timeout: 3000 }).catch(() => {});
      return page.locator('.resume-shelf strong').textContent();
    };
    await openWork(page, radioNight);
    await page.getByRole('button', { name: 'Return to home' }).click();
    for (const [how, end] of ends) {
      // Radio Night, read from the editor, is the story last read.
      await page.locator('.work-card', { hasText: 'Radio Night' }).click();
      await page.locator('#playStory').click();
      await seeScene(page, 'Platform');
      await closeReader(page);
      await page.getByRole('button', { name: 'Return to home' }).click();
      assert.equal(await shelfTitle('Radio Night'), 'Radio Night', how);

      await page.locator('.feature').getByRole('button', { name: 'Play story' }).click();
      await seeScene(page, 'The last train');
      await end(page);
      await page.locator('#modal').waitFor({ state: 'hidden' });
      assert.equal(await shelfTitle('After the Last Train'), 'After the Last Train', how);
      await page.locator('.resume-shelf').getByRole('button', { name: 'Continue reading' }).click();
      await seeScene(page, 'The last train');
      await closeReader(page);
    }
  });
});

test('a story of the library comes back through Home\'s Continue reading', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, radioNight);
    await page.locator('#playStory').click();
    await choose(page, 'Take the radio');
    await seeScene(page, 'Bridge');
    await closeReader(page);
    await page.getByRole('button', { name: 'Return to home' }).click();

    const shelf = page.locator('.resume-shelf');
    assert.equal(await shelf.locator('strong').textContent(), 'Radio Night');
    await shelf.getByRole('button', { name: 'Continue reading' }).click();
    await seeScene(page, 'Bridge');
    // The trail came back too, and with it the memory that unlocks the way on.
    assert.deepEqual(await choiceButtons(page).allTextContents(), ['Tune in']);
    assert.equal(await backButton(page).isDisabled(), false);
  });
});

test('the bookmark waits for a scroll pause, and a hidden page saves it and closes the reader', async (t) => {
  await withStudio(t, { clock: 'paused' }, async ({ page }) => {
    await page.locator('#hubPage h1').waitFor({ state: 'attached' });
    await page.clock.runFor(600);
    await openWork(page, radioNight);
    await page.locator('#playStory').click();
    await choose(page, 'Walk on');
    await seeScene(page, 'Bridge');
    const place = () => page.evaluate(() => {
      const k = Object.keys(localStorage).find((name) => name.startsWith('ovalune.read-place.'));
      return JSON.parse(localStorage.getItem(k)).offset;
    });
    // Resolves once the browser has reported the scroll, so no late report can
    // restart the pause behind the test's back.
    const scrollTo = (y) => reader(page).evaluate((modal, top) => new Promise((resolve) => {
      modal.addEventListener('scroll', () => resolve(), { once: true });
      modal.scrollTop = top;
    }), y);

    // Steady scrolling keeps restarting the pause; only its end is saved.
    for (const y of [100, 200, 300]) {
      await scrollTo(y);
      await page.clock.runFor(120);
      assert.equal(await place(), 0);
    }
    await page.clock.runFor(60);
    assert.equal(await place(), 300);

    await scrollTo(360);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.equal(await place(), 360);
    assert.equal(await page.locator('#modal').evaluate((modal) => modal.open), false);
  });
});

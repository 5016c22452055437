// The studio teaching itself: the tours (each step's control on screen, the home
// tour once after Setup, every way a tour ends), the simple and advanced levels
// from the shelf and from the editor's strip, and the practice story that is
// never saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tours } from '../../studio/src/guidance/steps.js';
import { withStudio, started, enterHome, finishSetup, importWork, skipTour, readDatabase } from './helper.mjs';

const card = (page) => page.locator('.tour-card');
const cardTitle = (page) => card(page).locator('h3').textContent();

const story = (title) => ({
  format: 'ovalune',
  version: 1,
  mode: 'story',
  title,
  scenes: [
    { id: 'a', name: 'Dock', dialogue: 'The ferry waits.', ending: false, choices: [{ text: 'Board', to: 'b' }], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] },
    { id: 'b', name: 'Deck', dialogue: 'Gulls circle.', ending: true, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] },
  ],
});

// Walks a running tour to its end: each card names its step, highlights that
// step's control, and the control is on screen.
async function walk(page, kind) {
  const steps = tours[kind];
  for (const [i, [selector, title]] of steps.entries()) {
    await card(page).locator('h3', { hasText: title }).waitFor();
    assert.match(await card(page).locator('.tour-progress').textContent(), new RegExp(`Step ${i + 1} of ${steps.length}$`));
    const focused = await page.evaluate((sel) => {
      const target = document.querySelector('.tour-focus');
      const box = target?.getBoundingClientRect();
      return { matches: Boolean(target?.matches(sel)), visible: Boolean(box && box.width > 0 && box.height > 0) };
    }, selector);
    assert.deepEqual(focused, { matches: true, visible: true }, `${kind} step ${i + 1}: ${title}`);
    await card(page).getByRole('button', { name: i === steps.length - 1 ? 'Finish' : 'Next' }).click();
  }
  assert.equal(await card(page).count(), 0, `${kind} ended`);
}

async function setLevel(page, subject, level) {
  const strip = page.locator('#editorMode');
  await strip.getByRole('group', { name: subject === 'writing' ? 'Writing mode' : 'Animation mode' })
    .getByRole('button', { name: level }).click();
}

test('every tour shows each of its steps beside its own control', async (t) => {
  await withStudio(t, { tours: true, simple: true }, async ({ page }) => {
    await started(page);
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    // The studio tour starts by itself after Setup.
    await walk(page, 'home');

    // An opened file shows the drawing desk, whose tour is skipped here and
    // replayed later; the writing view's tour starts by itself.
    await importWork(page, story('Ferry'));
    const editorTutorial = () => page.getByRole('button', { name: 'Editor tutorial' }).click();
    await page.getByRole('button', { name: 'Story writing' }).click();
    await walk(page, 'writingSimple');
    await setLevel(page, 'writing', 'Advanced');
    // A level not seen before starts its own tour.
    await walk(page, 'writingAdvanced');
    await page.getByRole('button', { name: 'Draw & animate' }).click();
    await editorTutorial();
    await walk(page, 'animationSimple');
    await setLevel(page, 'animation', 'Advanced');
    await walk(page, 'animationAdvanced');
    await page.getByRole('button', { name: 'Story map' }).click();
    assert.equal(await card(page).count(), 0, 'the map starts no tour by itself');
    await editorTutorial();
    await walk(page, 'map');

    // The Tool guide's lists name controls that exist on their screens.
    for (const [kind, view] of [['writing', 'Story writing'], ['drawing', 'Draw & animate'], ['project', 'Draw & animate']]) {
      await page.getByRole('button', { name: view }).click();
      await skipTour(page);
      for (const [selector, title] of tours[kind]) {
        assert.ok(await page.locator(selector).first().isVisible(), `${kind}: ${title}`);
      }
    }

    await page.getByRole('button', { name: 'Return to home' }).click();
    await page.locator('#settingsBtn').click();
    // Its steps sit on both customisation tabs; each is shown in turn.
    await page.getByRole('button', { name: 'Settings tutorial' }).click();
    await walk(page, 'settings');
  });
});

test('the home tour shows once after Setup and never again once skipped; each way of leaving ends a tour', async (t) => {
  await withStudio(t, { tours: true, simple: true }, async ({ page }) => {
    await started(page);
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await finishSetup(page);
    const db = await readDatabase(page);
    assert.equal(db.stores.profiles[0].value.tutorials.home, true, 'skipping is remembered');
    await page.reload();
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.locator('#hubPage').getByRole('heading', { name: 'Home', exact: true }).waitFor();
    assert.equal(await card(page).count(), 0, 'not again');

    // Replayed from Settings, it moves to Home first; then each way out ends it.
    const replay = async () => {
      if (await page.locator('#settingsBtn').isVisible()) await page.locator('#settingsBtn').click();
      await page.getByRole('button', { name: 'Replay studio tour' }).click();
      await card(page).locator('h3', { hasText: 'Home' }).waitFor();
      assert.equal(await page.evaluate(() => document.body.dataset.screen), 'home');
      await card(page).getByRole('button', { name: 'Next' }).click();
      assert.equal(await cardTitle(page), 'Explore');
      const focused = await page.evaluate(() => document.activeElement.textContent);
      assert.equal(focused, 'Next', 'the card takes the focus');
    };
    const ways = [
      ['navigation', () => page.locator('#settingsBtn').click()],
      ['Escape', () => page.keyboard.press('Escape')],
      ['the back request', async () => assert.equal(await page.evaluate(() => window.ovaluneBack()), true)],
    ];
    for (const [way, leave] of ways) {
      await replay();
      await leave();
      await card(page).waitFor({ state: 'detached' });
      assert.equal(await page.locator('.tour-focus').count(), 0, `${way}: nothing stays highlighted`);
    }
  });
});

test('the levels decide which writing controls show, from the shelf and from the editor', async (t) => {
  await withStudio(t, { tours: true, simple: true }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await importWork(page, story('Ferry'));
    await page.getByRole('button', { name: 'Story writing' }).click();
    await skipTour(page);
    const shown = () => page.evaluate(() => Object.fromEntries(['#simpleBranches', '#mapTab', '#sceneDetails', '#addChoice']
      .map((sel) => [sel, document.querySelector(sel).getClientRects().length > 0])));
    assert.deepEqual(await shown(), { '#simpleBranches': true, '#mapTab': false, '#sceneDetails': false, '#addChoice': false }, 'simple');
    // "Choices & endings" opens the scene details for the simple writer.
    await page.getByRole('button', { name: 'Choices & endings' }).click();
    assert.equal(await page.getByRole('button', { name: 'Choices & endings' }).getAttribute('aria-expanded'), 'true');
    assert.equal((await shown())['#addChoice'], true);
    await page.getByRole('button', { name: 'Choices & endings' }).click();

    await setLevel(page, 'writing', 'Advanced');
    // The new level's tour starts; a dialog ends it without counting it as seen.
    await card(page).locator('h3', { hasText: 'Build a conversation' }).waitFor();
    await page.getByRole('button', { name: 'Project menu' }).click();
    await card(page).waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Draw & animate' }).click();
    await skipTour(page);
    await page.getByRole('button', { name: 'Story writing' }).click();
    await card(page).locator('h3', { hasText: 'Build a conversation' }).waitFor();
    await skipTour(page);
    assert.deepEqual(await shown(), { '#simpleBranches': false, '#mapTab': true, '#sceneDetails': true, '#addChoice': true }, 'advanced');

    // The shelf's switch is the same preference.
    await page.getByRole('button', { name: 'Return to home' }).click();
    await page.locator('#hubNav').getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByRole('button', { name: /Interactive story/ }).click();
    const shelfSwitch = page.getByRole('group', { name: 'Writing mode' });
    assert.equal(await shelfSwitch.getByRole('button', { name: 'Advanced' }).getAttribute('aria-pressed'), 'true');
    await shelfSwitch.getByRole('button', { name: 'Simple' }).click();
    await page.getByText('Write one scene at a time. Open choices when you need them.').waitFor();
    await page.getByRole('button', { name: /Ferry/ }).first().click();
    await page.locator('#manuscript').waitFor();
    assert.deepEqual(await shown(), { '#simpleBranches': true, '#mapTab': false, '#sceneDetails': false, '#addChoice': false }, 'simple again');
  });
});

test('the practice story plays and leaves the library as it was', async (t) => {
  await withStudio(t, { tours: true, simple: true }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.locator('#hubNav').getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByRole('button', { name: /Interactive story/ }).click();
    await page.getByRole('button', { name: 'Practice story' }).click();
    const lesson = page.locator('#modal.writing-lesson');
    await lesson.getByText('Practice · 1 of 3').waitFor();
    const next = lesson.getByRole('button', { name: 'Next' });
    await lesson.getByRole('textbox', { name: 'Opening scene text' }).fill('Rain on the station roof.');
    await next.click();
    const choice = lesson.getByRole('textbox', { name: 'First choice' });
    await choice.fill('  ');
    assert.equal(await next.isDisabled(), true, 'an empty choice cannot go on');
    await choice.fill('Run for the train');
    await lesson.getByRole('radio', { name: 'A seat by the window' }).check();
    await next.click();
    const ending = lesson.getByRole('textbox', { name: 'A seat by the window' });
    await ending.fill('You make it, breathless.');
    await lesson.getByRole('button', { name: 'Play practice story' }).click();
    await page.getByText('Rain on the station roof.').waitFor();
    await page.getByRole('button', { name: 'Run for the train' }).click();
    await page.getByText('You make it, breathless.').waitFor();
    await page.keyboard.press('Escape');
    const db = await readDatabase(page);
    assert.equal((db?.stores.works ?? []).length, 0, 'nothing stored');
    await page.getByText('Your saved stories will appear here.').waitFor();
  });
});

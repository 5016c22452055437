// The writing panel as a maker meets it: one opening passage in two boxes, the
// live word count, the reader's-name button, paging, a new scene from the panel,
// focus mode, and which parts of the editor the writing view hides.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, openWork, started, enterHome, storedRecord } from './helper.mjs';

const scene = (id, name, dialogue, extra = {}) => ({
  id, name, dialogue, ending: false, paper: '#fff9ef', bg: '', look: 0, fps: 4, choices: [], frames: [[]], ...extra,
});
const harbour = {
  format: 'ovalune',
  version: 1,
  mode: 'story',
  title: 'Harbour Notes',
  scenes: [
    scene('s1', 'Quay', 'Fog rolls', { lines: [{ text: 'Hello there' }], choices: [{ text: 'Go on', to: 's2' }] }),
    scene('s2', 'Lantern', 'Quiet'),
    scene('s3', 'Boat', ''),
  ],
};

const storedWork = async (page, check, what) => (await storedRecord(page, check, what)).data;

async function openWriting(page, doc = harbour) {
  await openWork(page, doc);
  await page.getByRole('button', { name: 'Story writing' }).click();
  await page.locator('#writingPanel').waitFor();
}

const boxes = (page) => page.evaluate(() => ({
  manuscript: document.getElementById('manuscript').value,
  dialogue: document.getElementById('dialogue').value,
  count: document.getElementById('wordCount').textContent,
}));

test('the writing view shows the manuscript instead of the desk, and both boxes hold one text', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page);
    const shown = async () => page.evaluate(() => Object.fromEntries(
      ['.desk', '.frames-panel', '.dialogue-section', '.inspector .settings', '.choices-section', '.scene-settings', '#writingPanel']
        .map((sel) => [sel, document.querySelector(sel).checkVisibility()])));
    assert.deepEqual(await shown(), {
      '.desk': false, '.frames-panel': false, '.dialogue-section': false, '.inspector .settings': false,
      '.choices-section': true, '.scene-settings': true, '#writingPanel': true,
    });
    assert.equal(await page.locator('#writeTab').getAttribute('class'), 'workspace-tab active');
    // The opening passage and the one further line count together.
    assert.deepEqual(await boxes(page), { manuscript: 'Fog rolls', dialogue: 'Fog rolls', count: '4 words' });

    const manuscript = page.getByRole('textbox', { name: 'Scene text' });
    await manuscript.click();
    await manuscript.press('End');
    await page.keyboard.type(' in');
    assert.deepEqual(await boxes(page), { manuscript: 'Fog rolls in', dialogue: 'Fog rolls in', count: '5 words' });
    await storedWork(page, (p) => p.scenes[0].dialogue === 'Fog rolls in', 'typed passage');

    // A script line counts as soon as it is typed.
    await page.getByRole('textbox', { name: 'Line 2' }).fill('Hello there, friend');
    assert.equal((await boxes(page)).count, '6 words');

    // Back at the desk, the Dialogue box edits the same passage.
    await page.getByRole('button', { name: 'Draw & animate' }).click();
    assert.deepEqual(await shown(), {
      '.desk': true, '.frames-panel': true, '.dialogue-section': true, '.inspector .settings': true,
      '.choices-section': true, '.scene-settings': true, '#writingPanel': false,
    });
    const dialogue = page.getByRole('textbox', { name: 'Dialogue' });
    await dialogue.click();
    await dialogue.press('Home');
    await page.keyboard.type('Cold ');
    assert.deepEqual(await boxes(page), { manuscript: 'Cold Fog rolls in', dialogue: 'Cold Fog rolls in', count: '7 words' });
    const stored = await storedWork(page, (p) => p.scenes[0].dialogue === 'Cold Fog rolls in', 'typed in Dialogue');
    assert.deepEqual(stored.scenes[0].lines, [{ text: 'Hello there, friend' }]);
  });
});

test('paging walks the scenes in order and stops at both ends; "New scene" appends one and stays in the panel', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page);
    const state = () => page.evaluate(() => ({
      folio: document.getElementById('folio').textContent,
      heading: document.getElementById('sceneHeading').textContent,
      previous: document.getElementById('previousPage').disabled,
      next: document.getElementById('nextPage').disabled,
      count: document.getElementById('wordCount').textContent,
    }));
    const previous = page.getByRole('button', { name: 'Previous scene' });
    const next = page.getByRole('button', { name: 'Next scene' });
    assert.deepEqual(await state(), { folio: 'Scene 1 of 3', heading: 'Quay', previous: true, next: false, count: '4 words' });
    await next.click();
    assert.deepEqual(await state(), { folio: 'Scene 2 of 3', heading: 'Lantern', previous: false, next: false, count: '1 word' });
    assert.equal(await page.getByRole('textbox', { name: 'Scene text' }).inputValue(), 'Quiet');
    await next.click();
    assert.deepEqual(await state(), { folio: 'Scene 3 of 3', heading: 'Boat', previous: false, next: true, count: '0 words' });
    await previous.click();
    assert.equal((await state()).folio, 'Scene 2 of 3');

    await page.locator('#writeNext').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('textbox', { name: 'New scene' }).fill('Lighthouse');
    await dialog.getByRole('button', { name: 'Save' }).click();
    assert.deepEqual(await state(), { folio: 'Scene 4 of 4', heading: 'Lighthouse', previous: false, next: true, count: '0 words' });
    assert.equal(await page.locator('#writingPanel').isVisible(), true);
    await storedWork(page, (p) => p.scenes.length === 4 && p.scenes[3].name === 'Lighthouse', 'new scene');
  });
});

test('"[name]" goes where the maker was writing: the remembered line, the caret, or over a selection', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page);
    const insert = page.getByRole('button', { name: '[name]' });
    const manuscript = page.getByRole('textbox', { name: 'Scene text' });
    const line = page.getByRole('textbox', { name: 'Line 2' });

    // No writing field has had the focus yet: into the manuscript at its caret,
    // leaving the caret after the placeholder.
    await manuscript.evaluate((box) => box.setSelectionRange(3, 3));
    await insert.click();
    assert.equal(await manuscript.inputValue(), 'Fog[name] rolls');
    assert.deepEqual(await manuscript.evaluate((box) => [document.activeElement === box, box.selectionStart]), [true, 9]);
    assert.equal(await page.locator('#dialogue').inputValue(), 'Fog[name] rolls');

    // The second script line had the focus last: its selected word is replaced.
    await line.click();
    await line.press('End');
    await line.press('Control+Shift+ArrowLeft');
    assert.equal(await line.evaluate((box) => box.value.slice(box.selectionStart, box.selectionEnd)), 'there');
    await insert.click();
    assert.equal(await line.inputValue(), 'Hello [name]');
    // Pressed again, it follows the first one in the same line.
    await insert.click();
    assert.equal(await line.inputValue(), 'Hello [name][name]');
    assert.equal(await manuscript.inputValue(), 'Fog[name] rolls');
    const stored = await storedWork(page, (p) => p.scenes[0].lines[0].text === 'Hello [name][name]', 'names inserted');
    assert.equal(stored.scenes[0].dialogue, 'Fog[name] rolls');
    assert.equal(await page.locator('#wordCount').textContent(), '4 words');
  });
});

test('focus mode shows only the writing column and ends when the writing view is left', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page);
    const look = () => page.evaluate(() => {
      const button = document.getElementById('focusWriting');
      return {
        focused: document.body.classList.contains('writer-focus'),
        button: [button.getAttribute('aria-pressed'), button.textContent, button.querySelector('svg') !== null].join('|'),
        scenes: document.querySelector('.scene-panel').checkVisibility(),
        details: document.querySelector('.inspector').checkVisibility(),
      };
    });
    assert.deepEqual(await look(), { focused: false, button: 'false|Focus mode|true', scenes: true, details: true });

    await page.getByRole('button', { name: 'Focus mode' }).click();
    assert.deepEqual(await look(), { focused: true, button: 'true|Exit focus|true', scenes: false, details: false });
    const sizes = await page.evaluate(() => ({
      active: document.activeElement.id,
      column: document.querySelector('.editor-layout > .editor').getBoundingClientRect().width,
      box: document.getElementById('manuscript').getBoundingClientRect().height,
      tall: innerHeight * 0.46,
    }));
    assert.equal(sizes.active, 'manuscript');
    assert.ok(sizes.column <= 850 && sizes.column > 700, `column ${sizes.column}`);
    assert.ok(sizes.box >= sizes.tall, `manuscript ${sizes.box} high`);

    await page.getByRole('button', { name: 'Exit focus' }).click();
    assert.deepEqual(await look(), { focused: false, button: 'false|Focus mode|true', scenes: true, details: true });

    // Leaving for the map (which keeps the scene list) or for the desk ends it.
    for (const tab of ['Story map', 'Draw & animate']) {
      await page.getByRole('button', { name: 'Story writing' }).click();
      await page.getByRole('button', { name: 'Focus mode' }).click();
      assert.equal((await look()).focused, true);
      await page.getByRole('button', { name: tab }).click();
      assert.deepEqual(await look(), { focused: false, button: 'false|Focus mode|true', scenes: true, details: tab !== 'Story map' });
    }
  });
});

test('an animation has no writing tab', async (t) => {
  const film = {
    format: 'ovalune', version: 1, mode: 'animation', videoFormat: 'single', title: 'Paper Boat',
    scenes: [scene('p1', 'Paper Boat', '')],
  };
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.getByRole('button', { name: 'Create', exact: true }).first().click();
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Import an Ovalune project' }).click();
    await (await chooser).setFiles({ name: 'Paper Boat.ovalune', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(film)) });
    await page.getByRole('dialog').getByRole('button', { name: 'Open project' }).click();
    await page.waitForFunction(() => document.body.dataset.screen === 'editor');
    assert.equal(await page.locator('#studioTab').isVisible(), true);
    assert.equal(await page.locator('#writeTab').isVisible(), false);
  });
});

// The editor frame as a maker meets it: a new story from Create, scenes, choices
// with destinations and memories, endings, renaming, background and paper, the
// compact scene chooser, and the project menu opening and exporting a file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { withStudio, started, enterHome, solidPng, storedLibrary as library, storedRecord as storedWork, picturePixels } from './helper.mjs';

// A 1 × 1 PNG, so the file has a picture to decode.
const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const ferry = {
  format: 'ovalune',
  version: 1,
  mode: 'story',
  title: 'Night Ferry',
  scenes: [
    { id: 's1', name: 'Pier', dialogue: 'The last ferry waits.', ending: false, paper: '#fff9ef', bg: dot, look: 0, fps: 4,
      choices: [{ text: 'Board', to: 's2', remember: 'ticket' }], frames: [[{ tool: 'brush', color: '#252337', size: 6, points: [[10, 10], [90, 40]], layer: 'ink' }]] },
    { id: 's2', name: 'Deck', dialogue: '', ending: true, paper: '#20304a', bg: '', look: 0, fps: 8, choices: [], frames: [[], []], mood: 'fog' },
  ],
  future: { keep: true },
};
const projectFile = (doc, name = `${doc.title}.ovalune`) => ({ name, mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });


async function answerName(page, title, name) {
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('heading', { name: title }).waitFor();
  await dialog.getByRole('textbox', { name: title }).fill(name);
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'hidden' });
}

// What a person reads in the scene heading and the scene list.
function frame(page) {
  return page.evaluate(() => ({
    kicker: document.getElementById('sceneNumber').textContent,
    heading: document.getElementById('sceneHeading').textContent,
    badge: document.getElementById('sceneBadge').hidden ? null : document.getElementById('sceneBadge').textContent,
    title: document.getElementById('projectName').textContent,
    count: document.getElementById('sceneCount').textContent,
    list: [...document.querySelectorAll('#sceneList .scene-button')].map((b) =>
      (b.classList.contains('current') ? '*' : '') + b.querySelector('strong').textContent + ' | ' + b.querySelector('.scene-kind').textContent),
    select: [...document.getElementById('sceneSelect').options].map((o) => (o.selected ? '*' : '') + o.textContent),
  }));
}

async function newStory(page, title) {
  await enterHome(page);
  await page.locator('[data-page="Create"]').click();
  await page.getByRole('button', { name: /Interactive story/ }).click();
  await page.getByRole('button', { name: 'New story' }).click();
  await answerName(page, 'Name your story', title);
  await page.locator('body:not(.hub-mode)').waitFor();
  await page.locator('#sceneHeading', { hasText: 'Opening scene' }).waitFor();
  // A new story opens on the writing panel; these tests work on the desk.
  assert.deepEqual(await page.locator('.workspace-tab.active').allTextContents(), ['Story writing']);
  await page.getByRole('button', { name: 'Draw & animate' }).click();
}

const choiceCard = (page, n) => page.locator('#choices .choice-card').nth(n - 1);

test('a new story opens on its start scene, and scenes are added at the end', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await newStory(page, 'Harbour Lights');
    assert.deepEqual(await frame(page), {
      kicker: 'SCENE 01', heading: 'Opening scene', badge: 'Start scene', title: 'Harbour Lights', count: '1',
      list: ['*Opening scene | 01 · Start scene'], select: ['*01 · Opening scene'],
    });
    assert.equal(await page.locator('#studioTab').getAttribute('class'), 'workspace-tab active');
    await storedWork(page, (p) => p.title === 'Harbour Lights' && p.scenes.length === 1, 'the new story');

    // Cancelling the name leaves the work as it was.
    await page.getByRole('button', { name: 'Add scene' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();
    assert.equal((await frame(page)).count, '1');

    await page.getByRole('button', { name: 'Add scene' }).click();
    await answerName(page, 'New scene', 'Lighthouse');
    assert.deepEqual(await frame(page), {
      kicker: 'SCENE 02', heading: 'Lighthouse', badge: null, title: 'Harbour Lights', count: '2',
      list: ['Opening scene | 01 · Start scene', '*Lighthouse | 02 · Scene'],
      select: ['01 · Opening scene', '*02 · Lighthouse'],
    });
    // The list's own button adds as well.
    await page.getByRole('button', { name: 'New scene' }).click();
    await answerName(page, 'New scene', 'Cellar');
    assert.equal((await frame(page)).kicker, 'SCENE 03');
    const work = await storedWork(page, (p) => p.scenes.length === 3, 'three scenes');
    assert.deepEqual(work.data.scenes.map((s) => [s.name, s.choices.length, s.frames.length]),
      [['Opening scene', 0, 1], ['Lighthouse', 0, 1], ['Cellar', 0, 1]]);

    await page.locator('#sceneList .scene-button').first().click();
    assert.equal((await frame(page)).kicker, 'SCENE 01');
  });
});

test('choices: text, destinations, "+ Create next scene", removal and memories', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await newStory(page, 'Harbour Lights');
    await page.getByRole('button', { name: 'Add scene' }).click();
    await answerName(page, 'New scene', 'Lighthouse');
    await page.locator('#sceneList .scene-button').first().click();

    // A new choice arrives with its text selected, so typing replaces it.
    await page.getByRole('button', { name: 'Add choice' }).click();
    await page.keyboard.type('Climb the stairs');
    await page.getByRole('combobox', { name: 'Choice 1 destination' }).selectOption({ label: 'Lighthouse' });
    const scenes = (await storedWork(page, (p) => p.scenes[0].choices[0]?.to, 'first choice')).data.scenes;
    assert.deepEqual(scenes[0].choices, [{ text: 'Climb the stairs', to: scenes[1].id }]);
    assert.deepEqual(await page.getByRole('combobox', { name: 'Choice 1 destination' }).evaluate((s) =>
      [...s.options].map((o) => [o.value === '' || o.value === '__new' ? o.value : 'id', o.textContent])),
    [['', 'Choose destination'], ['id', 'Opening scene'], ['id', 'Lighthouse'], ['__new', '+ Create next scene']]);

    // A second choice points back at its own scene.
    await page.getByRole('button', { name: 'Add choice' }).click();
    await page.keyboard.type('Wait');
    await page.getByRole('combobox', { name: 'Choice 2 destination' }).selectOption({ label: 'Opening scene' });
    assert.equal(await page.locator('#choiceCount').textContent(), '2');

    // "+ Create next scene": cancelling keeps the old destination; a name appends the
    // scene at the end and points the choice at it, while this scene stays current.
    const second = page.getByRole('combobox', { name: 'Choice 2 destination' });
    await second.selectOption('__new');
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await second.evaluate((s) => s.selectedOptions[0].textContent), 'Opening scene');
    await second.selectOption('__new');
    await answerName(page, 'Create next scene', 'Boathouse');
    const shown = await frame(page);
    assert.equal(shown.kicker, 'SCENE 01');
    assert.deepEqual(shown.list, ['*Opening scene | 01 · Start scene', 'Lighthouse | 02 · Scene', 'Boathouse | 03 · Scene']);
    assert.equal(await page.getByRole('combobox', { name: 'Choice 2 destination' }).evaluate((s) => s.selectedOptions[0].textContent), 'Boathouse');
    let work = await storedWork(page, (p) => p.scenes.length === 3, 'created next scene');
    assert.equal(work.data.scenes[0].choices[1].to, work.data.scenes[2].id);
    assert.equal(work.data.scenes[0].choices[1].text, 'Wait');

    // Memories are stored trimmed while the field keeps what was typed; cleared is "".
    const card = choiceCard(page, 1);
    await card.getByText('Choice memory').click();
    const remember = card.getByRole('textbox', { name: 'Remember when chosen' });
    assert.equal(await remember.getAttribute('placeholder'), 'e.g. found the radio');
    await remember.fill('  found the radio  ');
    await card.getByRole('textbox', { name: 'Requires earlier memory' }).fill(' Key ');
    work = await storedWork(page, (p) => p.scenes[0].choices[0].requires === 'Key', 'memories');
    assert.equal(work.data.scenes[0].choices[0].remember, 'found the radio');
    assert.equal(await remember.inputValue(), '  found the radio  ');
    await remember.fill('');
    work = await storedWork(page, (p) => p.scenes[0].choices[0].remember === '', 'cleared memory');
    assert.ok(Object.hasOwn(work.data.scenes[0].choices[0], 'remember'));

    // Removing asks nothing and renumbers the rest.
    await page.getByRole('button', { name: 'Remove choice 1' }).click();
    assert.equal(await page.locator('#choiceCount').textContent(), '1');
    assert.equal(await page.getByRole('textbox', { name: 'Choice 1 text' }).inputValue(), 'Wait');
    work = await storedWork(page, (p) => p.scenes[0].choices.length === 1, 'removed choice');
    assert.equal(work.data.scenes[0].choices[0].text, 'Wait');
  });
});

test('marking an ending asks first when the scene has choices', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await newStory(page, 'Harbour Lights');
    const addChoice = page.getByRole('button', { name: 'Add choice' });
    await addChoice.click();
    await addChoice.click();
    const ending = page.getByRole('checkbox', { name: 'Mark as ending' });

    await ending.click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Make this an ending?' }).waitFor();
    assert.ok(await dialog.getByText('This will remove the choices from this scene.').isVisible());
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await ending.isChecked(), false);
    assert.equal(await page.locator('#choices .choice-card').count(), 2);
    await storedWork(page, (p) => p.scenes[0].choices.length === 2 && p.scenes[0].ending === false, 'cancelled ending');

    await ending.click();
    await dialog.getByRole('button', { name: 'Make ending' }).click();
    assert.equal(await ending.isChecked(), true);
    assert.equal(await page.locator('#choices .choice-card').count(), 0);
    assert.equal(await addChoice.isDisabled(), true);
    assert.equal((await frame(page)).badge, 'Ending');
    await storedWork(page, (p) => p.scenes[0].choices.length === 0 && p.scenes[0].ending === true, 'ending');

    // Unticking re-enables "Add choice" and brings no choices back; without choices no question is asked.
    await ending.click();
    assert.equal(await addChoice.isDisabled(), false);
    assert.equal(await page.locator('#choiceCount').textContent(), '0');
    assert.equal((await frame(page)).badge, 'Start scene');
    await ending.click();
    assert.equal(await dialog.isVisible(), false);
    await storedWork(page, (p) => p.scenes[0].ending === true, 'ending without choices');
  });
});

test('renaming the scene and the work, also from the project menu', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await newStory(page, 'Harbour Lights');
    await page.getByRole('button', { name: 'Rename scene' }).click();
    assert.equal(await page.getByRole('textbox', { name: 'Rename scene' }).inputValue(), 'Opening scene');
    await answerName(page, 'Rename scene', 'Quay');
    await page.locator('#projectName').click();
    assert.equal(await page.getByRole('textbox', { name: 'Rename project' }).inputValue(), 'Harbour Lights');
    await answerName(page, 'Rename project', 'Harbour Nights');
    let shown = await frame(page);
    assert.deepEqual([shown.heading, shown.title, shown.list, shown.select],
      ['Quay', 'Harbour Nights', ['*Quay | 01 · Start scene'], ['*01 · Quay']]);

    await page.getByRole('button', { name: 'Project menu' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Project' }).waitFor();
    assert.match(await dialog.locator('.dialog-note').textContent(), /^Harbour Nights · (Saved locally|Saving…)$/);
    assert.deepEqual(await dialog.locator('.dialog-menu > button').allTextContents(),
      ['Rename project', 'Export project', 'Export playable story', 'Open project…', 'New project', 'Project tutorial']);
    await dialog.getByRole('button', { name: 'Rename project' }).click();
    await answerName(page, 'Rename project', 'Harbour Days');
    shown = await frame(page);
    assert.equal(shown.title, 'Harbour Days');
    await storedWork(page, (p) => p.title === 'Harbour Days' && p.scenes[0].name === 'Quay', 'renamed');

    // "New project" leaves the editor for Create.
    await page.getByRole('button', { name: 'Project menu' }).click();
    await dialog.getByRole('button', { name: 'New project' }).click();
    await page.getByRole('heading', { name: 'Create', level: 1 }).waitFor();
    assert.equal(await page.evaluate(() => document.body.classList.contains('hub-mode')), true);
  });
});

// Pixel colour of the drawing canvas and of the first scene thumbnail, at their middles.
async function colours(page) {
  const seen = await page.evaluate(() => ({
    mid: Array.from(document.getElementById('art').getContext('2d').getImageData(480, 270, 1, 1).data.slice(0, 3)),
    paper: document.documentElement.style.getPropertyValue('--paper'),
  }));
  const src = await page.locator('#sceneList .scene-thumb').first().getAttribute('src');
  const { colors: [thumb] } = await picturePixels(page, src, [[480, 270]], [960, 540]);
  return { ...seen, thumb };
}
const near = (actual, expected, tolerance = 6) =>
  actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);

test('paper colour and background picture reach the canvas, the thumbnails and the document', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await newStory(page, 'Harbour Lights');
    assert.equal(await page.locator('#clearImage').isVisible(), false, 'no picture, nothing to remove');

    await page.locator('#paper').evaluate((input) => {
      input.value = '#204080';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    let seen = await colours(page);
    assert.equal(seen.paper, '#204080');
    assert.ok(near(seen.mid, [0x20, 0x40, 0x80]), `canvas ${seen.mid}`);
    assert.ok(near(seen.thumb, [0x20, 0x40, 0x80]), `thumbnail ${seen.thumb}`);
    await storedWork(page, (p) => p.scenes[0].paper === '#204080', 'paper');

    // A red picture chosen through "Import image" covers the frame.
    const red = (await solidPng(page, '#d02020', 40, 30)).split(',')[1];
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Import image' }).click();
    await (await chooser).setFiles({ name: 'red.png', mimeType: 'image/png', buffer: Buffer.from(red, 'base64') });
    await page.locator('#clearImage:not([hidden])').waitFor();
    seen = await colours(page);
    assert.ok(near(seen.mid, [0xd0, 0x20, 0x20], 10), `canvas ${seen.mid}`);
    assert.ok(near(seen.thumb, [0xd0, 0x20, 0x20], 12), `thumbnail ${seen.thumb}`);
    await storedWork(page, (p) => p.scenes[0].bg.startsWith('data:image/jpeg;base64,') && p.scenes[0].look === 0, 'background');

    await page.getByRole('button', { name: 'Remove image' }).click();
    assert.equal(await page.locator('#clearImage').isVisible(), false);
    seen = await colours(page);
    assert.ok(near(seen.mid, [0x20, 0x40, 0x80]), `canvas after removal ${seen.mid}`);
    await storedWork(page, (p) => p.scenes[0].bg === '', 'background removed');
  });
});

test('the project menu opens a file as a new work and exports it back under its name', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await newStory(page, 'Harbour Lights');
    const first = await storedWork(page, (p) => p.title === 'Harbour Lights', 'new story');

    await page.getByRole('button', { name: 'Project menu' }).click();
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('dialog').getByRole('button', { name: 'Open project…' }).click();
    await (await chooser).setFiles(projectFile(ferry));
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Open Night Ferry?' }).waitFor();
    await dialog.getByRole('button', { name: 'Open project' }).click();
    await page.locator('#projectName', { hasText: 'Night Ferry' }).waitFor();
    assert.deepEqual(await frame(page), {
      kicker: 'SCENE 01', heading: 'Pier', badge: 'Start scene', title: 'Night Ferry', count: '2',
      list: ['*Pier | 01 · Start scene', 'Deck | 02 · Ending'], select: ['*01 · Pier', '02 · Deck'],
    });
    assert.equal(await page.getByRole('textbox', { name: 'Choice 1 text' }).inputValue(), 'Board');
    assert.equal(await page.locator('#clearImage').isVisible(), true);

    let records = await library(page);
    for (let tries = 0; records.length < 2 && tries < 50; tries++) {
      await page.waitForTimeout(100);
      records = await library(page);
    }
    assert.equal(records.length, 2);
    assert.notEqual(records[0].id, first.id, 'a new record');
    assert.deepEqual(records[0].data, ferry);

    await page.getByRole('button', { name: 'Project menu' }).click();
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Export project' }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), 'Night Ferry.ovalune');
    assert.deepEqual(JSON.parse(readFileSync(await file.path(), 'utf8')), ferry);
    assert.equal(await dialog.isVisible(), false);
  });
});

test('at 950 px and below the compact chooser replaces the list; positions keep two digits or more', async (t) => {
  const long = {
    format: 'ovalune', version: 1, mode: 'story', title: 'Long Road',
    scenes: Array.from({ length: 100 }, (_, i) => ({
      id: `s${i + 1}`, name: `Stop ${i + 1}`, dialogue: '', ending: false, paper: '#fff9ef', bg: '', look: 0, fps: 4, choices: [], frames: [[]],
    })),
  };
  await withStudio(t, { viewport: { width: 900, height: 800 } }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.locator('#openFile').setInputFiles(projectFile(long));
    await page.getByRole('dialog').getByRole('button', { name: 'Open project' }).click();
    await page.locator('#projectName', { hasText: 'Long Road' }).waitFor({ state: 'attached' });
    assert.equal(await page.locator('#sceneList').isVisible(), false);
    const chooser = page.getByRole('combobox', { name: 'Scene' });
    assert.equal(await chooser.isVisible(), true);
    const labels = await chooser.evaluate((s) => [...s.options].map((o) => o.textContent));
    assert.deepEqual([labels[0], labels[8], labels[9], labels[99]], ['01 · Stop 1', '09 · Stop 9', '10 · Stop 10', '100 · Stop 100']);
    await chooser.selectOption('s100');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('sceneNumber').textContent, document.getElementById('sceneHeading').textContent]),
      ['SCENE 100', 'Stop 100']);
    // The button beside the chooser adds a scene too.
    await page.getByRole('button', { name: 'Add scene' }).click();
    await answerName(page, 'New scene', 'Stop 101');
    assert.equal(await chooser.evaluate((s) => s.selectedOptions[0].textContent), '101 · Stop 101');
  });
});

// The layout at a wide and a phone width: columns side by side, or stacked with
// nothing wider than the window. EDITOR_SHOTS names a folder for screenshots.
test('the editor lays out at 1280 and 390 px', async (t) => {
  const boxes = (page) => page.evaluate(() => Object.fromEntries(['.scene-panel', '.scene-picker', '.editor', '.inspector', '#art']
    .map((sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return [sel, r.width ? { left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right) } : null];
    })));
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    await withStudio(t, { viewport: { width, height } }, async ({ page }) => {
      await started(page);
      await enterHome(page);
      await page.locator('#openFile').setInputFiles(projectFile(ferry));
      await page.getByRole('dialog').getByRole('button', { name: 'Open project' }).click();
      await page.locator('#projectName', { hasText: 'Night Ferry' }).waitFor({ state: 'attached' });
      await page.getByRole('button', { name: 'Add choice' }).click();
      await choiceCard(page, 2).getByText('Choice memory').click();
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the window at ${width} px`);
      const box = await boxes(page);
      if (width === 1280) {
        assert.equal(box['.scene-picker'], null);
        assert.ok(box['.scene-panel'].right <= box['.editor'].left && box['.editor'].right <= box['.inspector'].left, JSON.stringify(box));
        assert.ok(box['#art'].right <= box['.inspector'].left);
      } else {
        assert.equal(box['.scene-panel'], null);
        assert.ok(box['.scene-picker'].top < box['.editor'].top && box['#art'].top < box['.inspector'].top, JSON.stringify(box));
        assert.ok(box['#art'].right <= width);
      }
      if (process.env.EDITOR_SHOTS) {
        await page.screenshot({ path: `${process.env.EDITOR_SHOTS}/editor-${width}.png` });
        await page.screenshot({ path: `${process.env.EDITOR_SHOTS}/editor-${width}-full.png`, fullPage: true });
      }
    });
  }
});

// Script lines and the cast: adding and removing lines, choosing speakers, the
// character editor with its voice choice and portrait pad, and a drawn portrait
// surviving export and re-opening.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { withStudio, openWork, importWork, solidPng, storedRecord, picturePixels } from './helper.mjs';
import { valid } from '../../studio/src/document/project.js';

const scene = (id, name, dialogue, extra = {}) => ({
  id, name, dialogue, ending: false, paper: '#fff9ef', bg: '', look: 0, fps: 4, choices: [], frames: [[]], ...extra,
});
const story = (extra = {}, lines = undefined) => ({
  format: 'ovalune', version: 1, mode: 'story', title: 'Harbour Notes',
  scenes: [scene('s1', 'Quay', 'Fog rolls', lines ? { lines } : {})],
  ...extra,
});
const PAPER = [255, 249, 241];
const INK = [56, 45, 71];

const storedWork = async (page, check, what) => (await storedRecord(page, check, what)).data;

async function openWriting(page, doc) {
  await openWork(page, doc);
  await page.getByRole('button', { name: 'Story writing' }).click();
  await page.locator('#writingPanel').waitFor();
}

// The speaker buttons of the script, line 1 first, by their accessible names.
const speakers = (page) => page.locator('#writingPanel .speaker-button').evaluateAll((all) => all.map((b) => b.getAttribute('aria-label')));

// Draws a short horizontal stroke on the pad, in pad units.
async function strokeOnPad(page, y) {
  const box = await page.getByRole('img', { name: 'Draw a portrait' }).boundingBox();
  const at = (u, v) => [box.x + (u * box.width) / 256, box.y + (v * box.height) / 256];
  await page.mouse.move(...at(40, y));
  await page.mouse.down();
  await page.mouse.move(...at(120, y), { steps: 4 });
  await page.mouse.move(...at(200, y), { steps: 4 });
  await page.mouse.up();
}

// Pixels of the pad, at x = 160 and each given y, in pad units.
const padPixels = (page, ys) => page.getByRole('img', { name: 'Draw a portrait' }).evaluate((canvas, rows) =>
  rows.map((y) => Array.from(canvas.getContext('2d').getImageData(160, y, 1, 1).data.slice(0, 3))), ys);

// Size of a 256 × 256 portrait and its pixel at `point` (else the middle).
async function pictureOf(page, url, point = [128, 128]) {
  const { size: [width, height], colors: [middle] } = await picturePixels(page, url, [point]);
  return { width, height, middle };
}

const near = (actual, expected, what) =>
  assert.ok(actual.every((v, i) => Math.abs(v - expected[i]) <= 6), `${what}: ${actual} is not ${expected}`);

test('lines: a new one is narration, choosing Narration stores it empty, and only written lines ask before removal', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page, story());
    assert.deepEqual(await speakers(page), ['Speaker for line 1: Narration']);

    await page.getByRole('button', { name: 'Add line' }).click();
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Line 2');
    assert.deepEqual(await speakers(page), ['Speaker for line 1: Narration', 'Speaker for line 2: Narration']);
    let stored = await storedWork(page, (p) => p.scenes[0].lines?.length === 1, 'added line');
    assert.deepEqual(stored.scenes[0].lines, [{ text: '' }]);

    await page.getByRole('button', { name: 'Speaker for line 2: Narration' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Choose a speaker' }).waitFor();
    await dialog.getByRole('button', { name: 'Narration' }).click();
    await dialog.waitFor({ state: 'hidden' });
    stored = await storedWork(page, (p) => p.scenes[0].lines[0].speaker === '', 'narration chosen');
    assert.deepEqual(stored.scenes[0].lines, [{ text: '', speaker: '' }]);

    // Lines of spaces go at once; a written line asks first, and cancelling keeps it.
    await page.getByRole('button', { name: 'Add line' }).click();
    await page.keyboard.type('   ');
    await page.getByRole('button', { name: 'Add line' }).click();
    await page.keyboard.type('The bell rings.');
    await page.getByRole('button', { name: 'Remove line 3' }).click();
    assert.equal(await dialog.isVisible(), false);
    assert.equal(await page.getByRole('textbox', { name: 'Line 3' }).inputValue(), 'The bell rings.');

    await page.getByRole('button', { name: 'Remove line 3' }).click();
    await dialog.getByRole('heading', { name: 'Remove this line?' }).waitFor();
    assert.equal(await dialog.locator('.dialog-note').textContent(), 'The bell rings.');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await page.getByRole('textbox', { name: 'Line 3' }).inputValue(), 'The bell rings.');
    assert.equal(await page.locator('#wordCount').textContent(), '5 words');

    await page.getByRole('button', { name: 'Remove line 3' }).click();
    await dialog.getByRole('button', { name: 'Remove line' }).click();
    assert.equal(await page.locator('#wordCount').textContent(), '2 words');
    await page.getByRole('button', { name: 'Remove line 2' }).click();
    assert.deepEqual(await speakers(page), ['Speaker for line 1: Narration']);
    stored = await storedWork(page, (p) => p.scenes[0].lines.length === 0, 'lines removed');
    assert.deepEqual(stored.scenes[0].lines, []);
  });
});

test('a new character needs a name, speaks the line the chooser was opened for, and shows a whole emoji initial', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page, story({}, [{ text: 'Who is there?' }, { text: 'Only the tide.' }]));
    await page.getByRole('button', { name: 'Speaker for line 3: Narration' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'New character' }).click();
    await dialog.getByRole('heading', { name: 'New character' }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.closest('label')?.textContent), 'Character name');
    assert.deepEqual(await dialog.getByRole('group', { name: 'Character voice' }).getByRole('button').evaluateAll((all) =>
      all.filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent)), ['Use narrator']);

    // Spaces are no name.
    await dialog.getByRole('textbox', { name: 'Character name' }).fill('   ');
    await dialog.getByRole('button', { name: 'Save character' }).click();
    assert.equal(await dialog.getByRole('alert').textContent(), 'Enter a name for your character.');
    assert.equal(await page.evaluate(() => document.activeElement.closest('label')?.textContent), 'Character name');

    await dialog.getByRole('textbox', { name: 'Character name' }).fill('🦊 Fox');
    await dialog.getByRole('button', { name: 'Laura' }).click();
    await dialog.getByRole('button', { name: 'Save character' }).click();
    await dialog.waitFor({ state: 'hidden' });
    assert.deepEqual(await speakers(page), [
      'Speaker for line 1: Narration', 'Speaker for line 2: Narration', 'Speaker for line 3: 🦊 Fox',
    ]);
    assert.equal(await page.getByRole('button', { name: 'Speaker for line 3: 🦊 Fox' }).locator('.character-face.initial').textContent(), '🦊');
    const stored = await storedWork(page, (p) => p.characters?.length === 1, 'new character');
    const [fox] = stored.characters;
    assert.deepEqual({ ...fox, id: typeof fox.id }, { id: 'string', name: '🦊 Fox', voice: 'eleven/laura', portrait: '' });
    assert.deepEqual(stored.scenes[0].lines.map((l) => l.speaker), [undefined, fox.id]);
    assert.equal(stored.scenes[0].speaker, undefined);

    // The cast member is offered for line 1 as well.
    await page.getByRole('button', { name: 'Speaker for line 1: Narration' }).click();
    await dialog.getByRole('button', { name: '🦊 Fox', exact: true }).click();
    await storedWork(page, (p) => p.scenes[0].speaker === fox.id, 'line 1 speaker');
  });
});

test('the portrait pad draws in ink and undoes at most twelve strokes', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page, story());
    await page.getByRole('button', { name: 'Speaker for line 1: Narration' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'New character' }).click();
    const undo = dialog.getByRole('button', { name: 'Undo' });
    assert.equal(await undo.isDisabled(), true);

    const rows = Array.from({ length: 13 }, (_, i) => 20 + i * 17);
    for (const y of rows) await strokeOnPad(page, y);
    for (const [i, pixel] of (await padPixels(page, rows)).entries()) near(pixel, INK, `stroke ${i + 1}`);

    for (let i = 0; i < 12; i++) await undo.click();
    assert.equal(await undo.isDisabled(), true);
    await undo.click({ force: true });
    const [first, ...rest] = await padPixels(page, rows);
    near(first, INK, 'the first stroke');
    for (const [i, pixel] of rest.entries()) near(pixel, PAPER, `undone stroke ${i + 2}`);

    // Saved with the first stroke, as a 256 × 256 picture, though no undo step is left.
    await dialog.getByRole('textbox', { name: 'Character name' }).fill('Mara');
    await dialog.getByRole('button', { name: 'Save character' }).click();
    const stored = await storedWork(page, (p) => p.characters?.length === 1, 'portrait saved');
    assert.match(stored.characters[0].portrait, /^data:image\/png;base64,/);
    const saved = await pictureOf(page, stored.characters[0].portrait, [160, rows[0]]);
    assert.deepEqual([saved.width, saved.height], [256, 256]);
    near(saved.middle, INK, 'saved first stroke');
    assert.equal(await page.getByRole('button', { name: 'Speaker for line 1: Mara' }).locator('img.character-face').count(), 1);
  });
});

test('editing keeps the portrait a character had, adds none it lacked, and "Use narrator" drops the voice', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    const red = await solidPng(page, '#d04030', 40, 20);
    const doc = story({
      characters: [
        { id: 'c1', name: 'Mara', voice: 'eleven/sarah', portrait: red },
        { id: 'c2', name: 'Tobias', portrait: '' },
      ],
    }, [{ text: 'Who is there?', speaker: 'c1' }, { text: 'Only the tide.', speaker: 'c2' }]);
    await openWriting(page, doc);
    const dialog = page.getByRole('dialog');

    await page.getByRole('button', { name: 'Speaker for line 2: Mara' }).click();
    await dialog.getByRole('button', { name: 'Edit Mara' }).click();
    await dialog.getByRole('heading', { name: 'Edit character' }).waitFor();
    assert.equal(await dialog.getByRole('textbox', { name: 'Character name' }).inputValue(), 'Mara');
    const voice = dialog.getByRole('group', { name: 'Character voice' });
    const pressed = () => voice.getByRole('button').evaluateAll((all) =>
      all.filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent));
    assert.deepEqual(await voice.getByRole('button').allTextContents(),
      ['Use narrator', 'George', 'Sarah', 'Roger', 'Laura', 'River', 'Charlie', 'Lily', 'Test line']);
    assert.deepEqual(await pressed(), ['Sarah']);
    await voice.getByRole('button', { name: 'Use narrator' }).click();
    assert.deepEqual(await pressed(), ['Use narrator']);
    assert.equal(await voice.getByRole('status').textContent(), 'Uses the reader’s narrator.');
    await dialog.getByRole('button', { name: 'Save character' }).click();
    let stored = await storedWork(page, (p) => p.characters[0].voice === undefined, 'narrator chosen');
    assert.equal('voice' in stored.characters[0], false);
    const kept = await pictureOf(page, stored.characters[0].portrait);
    assert.deepEqual([kept.width, kept.height], [256, 256]);
    near(kept.middle, [208, 64, 48], 'kept portrait');

    await page.getByRole('button', { name: 'Speaker for line 3: Tobias' }).click();
    await dialog.getByRole('button', { name: 'Edit Tobias' }).click();
    await dialog.getByRole('textbox', { name: 'Character name' }).fill('Tobias Vane');
    await dialog.getByRole('button', { name: 'Save character' }).click();
    stored = await storedWork(page, (p) => p.characters[1].name === 'Tobias Vane', 'renamed');
    assert.deepEqual(stored.characters[1], { id: 'c2', name: 'Tobias Vane', portrait: '' });
    assert.deepEqual(stored.scenes[0].lines.map((l) => l.speaker), ['c1', 'c2']);
    assert.equal(await page.getByRole('button', { name: 'Speaker for line 3: Tobias Vane' }).locator('.character-face.initial').textContent(), 'T');
  });
});

test('a picture that cannot be opened leaves the pad as it was, and an undone pad saves no portrait', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page, story());
    await page.getByRole('button', { name: 'Speaker for line 1: Narration' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'New character' }).click();
    await strokeOnPad(page, 128);
    const chooser = page.waitForEvent('filechooser');
    await dialog.getByRole('button', { name: 'Import portrait' }).click();
    await (await chooser).setFiles({ name: 'face.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
    await dialog.getByRole('alert').filter({ hasText: 'Could not open the portrait. Choose a PNG, JPEG or WebP image.' }).waitFor();
    near((await padPixels(page, [128]))[0], INK, 'the stroke');
    assert.equal(await dialog.getByRole('button', { name: 'Save character' }).isEnabled(), true);
    // The failed picture took no undo step: one Undo clears the stroke.
    await dialog.getByRole('button', { name: 'Undo' }).click();
    near((await padPixels(page, [128]))[0], PAPER, 'after undo');
    assert.equal(await dialog.getByRole('button', { name: 'Undo' }).isDisabled(), true);
    // Nothing left on the pad: the character keeps its initial.
    await dialog.getByRole('textbox', { name: 'Character name' }).fill('Mara');
    await dialog.getByRole('button', { name: 'Save character' }).click();
    const stored = await storedWork(page, (p) => p.characters?.length === 1, 'saved without portrait');
    assert.equal(stored.characters[0].portrait, '');
  });
});

test('a drawn portrait speaking a line survives export and opening the file again', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWriting(page, story({}, [{ text: 'Who is there?' }]));
    await page.getByRole('button', { name: 'Speaker for line 2: Narration' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'New character' }).click();
    await dialog.getByRole('textbox', { name: 'Character name' }).fill('Mara');
    await strokeOnPad(page, 128);
    await dialog.getByRole('button', { name: 'Save character' }).click();
    await dialog.waitFor({ state: 'hidden' });

    await page.getByRole('button', { name: 'Project menu' }).click();
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Export project' }).click();
    const doc = JSON.parse(readFileSync(await (await download).path(), 'utf8'));
    assert.equal(valid(doc), true);
    const [mara] = doc.characters;
    assert.equal(doc.scenes[0].lines[0].speaker, mara.id);
    const picture = await pictureOf(page, mara.portrait);
    assert.deepEqual([picture.width, picture.height], [256, 256]);
    near(picture.middle, INK, 'portrait middle');

    await page.getByRole('button', { name: 'Return to home' }).click();
    await importWork(page, { ...doc, title: 'Harbour Again' });
    await page.getByRole('button', { name: 'Story writing' }).click();
    const speaker = page.getByRole('button', { name: 'Speaker for line 2: Mara' });
    assert.equal(await speaker.locator('img.character-face').getAttribute('src'), mara.portrait);
  });
});

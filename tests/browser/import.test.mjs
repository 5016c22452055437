// Importing animations: an animated GIF's frames with their own delays, the
// frame and size limits, a video clip sampled at 8 frames a second, closing the
// dialog mid-import, and frames inserted into the scene open in the editor.
// Fixtures are made here: GIFs by a few lines of encoding, videos by ffmpeg.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { gif, clip, bigFile } from './fixtures.mjs';
import { withStudio, started, enterHome, importWork, storedRecord, titled } from './helper.mjs';

const status = (page) => page.locator('#modal .import-status');

async function openImport(page, fromShelf = true) {
  if (fromShelf) {
    await page.getByRole('button', { name: 'Create', exact: true }).first().click();
    await page.getByRole('button', { name: /Frame-by-frame animation/ }).click();
  }
  await page.getByRole('button', { name: 'Import animation' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Choose animation file' }).waitFor();
}

// `content`: the file's bytes, or { path } of a file on disk.
async function choose(page, name, content, mimeType) {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('dialog').getByRole('button', { name: 'Choose animation file' }).click();
  await (await chooser).setFiles(content.path ?? { name, mimeType, buffer: content });
}

test('a GIF keeps its own frame times; the frame limit, the size limit and files that are no animation are refused', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await openImport(page);
    const huge = bigFile('huge.gif', 64 * 1024 * 1024 + 1);
    t.after(huge.remove);
    const refused = [
      ['over 120 frames', 'many.gif', gif(Array(121).fill(5)), 'image/gif', 'Choose an animation with 120 frames or fewer.'],
      ['over 64 MB', 'huge.gif', huge, 'image/gif', 'Choose a file smaller than 64 MB.'],
      ['one picture', 'still.gif', gif([10]), 'image/gif', 'This file has one picture. Use Import image for a still background.'],
      ['not a picture', 'notes.txt', Buffer.from('hello'), 'text/plain',
        'Your browser or Android System WebView cannot decode this animation format. Try a short MP4 or WebM.'],
      ['broken bytes', 'broken.gif', Buffer.from('GIF89a not really'), 'image/gif', 'Could not read this file.'],
    ];
    for (const [what, name, buffer, type, message] of refused) {
      await choose(page, name, buffer, type);
      await page.waitForFunction((m) => document.querySelector('#modal .import-status')?.textContent === m, message);
      assert.equal(await page.locator('#modal progress').isVisible(), false, `${what}: progress hidden again`);
    }
    assert.equal(await page.locator('.work-card').count(), 0, 'nothing was added');

    // 20, 0 and 7 hundredths: the frame without a delay lasts 100 ms.
    await choose(page, 'Three Beats.gif', gif([20, 0, 7]), 'image/gif');
    await page.waitForFunction(() => !document.body.classList.contains('hub-mode'));
    const record = await storedRecord(page, (d) => d.title === 'Three Beats', 'the imported GIF', titled('Three Beats'));
    const [scene] = record.data.scenes;
    assert.deepEqual(scene.frameMedia.map((m) => m.ms), [200, 100, 70]);
    assert.deepEqual([scene.fps, scene.originalTiming, scene.frames.length, record.data.mode], [8, true, 3, 'animation']);
    assert.match(scene.frameMedia[0].src, /^data:image\/(webp|png);base64,/);
    assert.deepEqual(await page.locator('#art').evaluate((c) => [c.width, c.height]), [960, 540]);

    // 120 frames are just allowed.
    await page.locator('#exitStudio').click();
    await openImport(page);
    await choose(page, 'Long.gif', gif(Array(120).fill(4)), 'image/gif');
    await page.waitForFunction(() => !document.body.classList.contains('hub-mode'));
    const long = await storedRecord(page, (d) => d.title === 'Long', 'the 120-frame GIF', titled('Long'));
    assert.equal(long.data.scenes[0].frameMedia.length, 120);
  });
});

test('a video becomes frames at 8 a second, a clip over 15 s is refused, and closing the dialog keeps nothing', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await openImport(page);
    await choose(page, 'too long.webm', clip(15.5, 10), 'video/webm');
    await page.waitForFunction(() => document.querySelector('#modal .import-status')?.textContent
      === 'Choose a video up to 15 seconds long with a readable duration.');

    await choose(page, 'Short clip.webm', clip(1.01), 'video/webm');
    await page.waitForFunction(() => !document.body.classList.contains('hub-mode'));
    const record = await storedRecord(page, (d) => d.title === 'Short clip', 'the clip', titled('Short clip'));
    const times = record.data.scenes[0].frameMedia.map((m) => m.ms);
    assert.equal(times.length, 9);
    assert.deepEqual(times.slice(0, 8), Array(8).fill(125));
    assert.ok(Math.abs(times[8] - 10) < 2, `the last frame lasts what is left (${times[8]} ms)`);

    // Closed while it reads: the library and the open scene stay as they were.
    const before = await page.evaluate(() => document.querySelectorAll('#frames .frame').length);
    await openImport(page, false);
    await choose(page, 'Slow.gif', gif(Array(120).fill(4)), 'image/gif');
    await status(page).filter({ hasText: /^Reading frame/ }).waitFor();
    await page.getByRole('dialog').getByRole('button', { name: 'Close' }).click();
    await page.waitForTimeout(3000);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#frames .frame').length), before);
    assert.equal(await page.locator('#toast').textContent(), '');
    await page.locator('#exitStudio').click();
    assert.deepEqual(await page.locator('.work-card strong').allTextContents(), ['Short clip']);
  });
});

test('into the editor: a blank scene\'s frame is replaced, a drawn scene gets the frames after the selected one', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    const line = { layer: 'ink', tool: 'brush', color: '#252337', size: 6, points: [[10, 10], [90, 90]] };
    const scene = (id, frames) => ({ id, name: id, dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames });
    await importWork(page, { format: 'ovalune', version: 1, mode: 'animation', title: 'Drawn', scenes: [scene('d', [[line], [line], [line]])] });
    await page.getByRole('button', { name: 'Select frame 02' }).click();
    await openImport(page, false);
    assert.equal(await page.getByText('Frames are inserted after your selected frame. You can draw over them.').isVisible(), true);
    await choose(page, 'beats.gif', gif([20, 30]), 'image/gif');
    await page.waitForFunction(() => document.getElementById('toast').textContent === '2 frames imported.');
    const drawn = (await storedRecord(page, (d) => d.scenes[0].frames.length === 5, 'the inserted frames')).data.scenes[0];
    assert.deepEqual(drawn.frames.map((f) => f.length), [1, 1, 0, 0, 1]);
    assert.deepEqual(drawn.frameMedia.map((m) => m && m.ms), [null, null, 200, 300, null]);
    assert.equal(drawn.originalTiming, true);
    assert.equal(await page.locator('#frames .frame.current .frame-number').textContent(), '03', 'the first new frame is selected');

    await page.locator('#exitStudio').click();
    await importWork(page, { format: 'ovalune', version: 1, mode: 'animation', title: 'Blank', scenes: [scene('b', [[]])] });
    await openImport(page, false);
    await choose(page, 'beats.gif', gif([20, 30]), 'image/gif');
    await page.waitForFunction(() => document.getElementById('toast').textContent === '2 frames imported.');
    const blank = (await storedRecord(page, (d) => d.title === 'Blank' && d.scenes[0].frames.length === 2, 'the replaced frame', titled('Blank'))).data.scenes[0];
    assert.deepEqual(blank.frameMedia.map((m) => m.ms), [200, 300]);

    // The work goes out as a file and comes back in as a valid one.
    const download = page.waitForEvent('download');
    await page.locator('#projectMenu').click();
    await page.getByRole('button', { name: 'Export project' }).click();
    const file = JSON.parse(readFileSync(await (await download).path(), 'utf8'));
    await page.locator('#exitStudio').click();
    await importWork(page, { ...file, title: 'Blank again' });
    await storedRecord(page, (d) => d.title === 'Blank again' && d.scenes[0].frameMedia.length === 2, 'the re-opened export', titled('Blank again'));
  });
});

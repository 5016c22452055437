// The motion player on a driven clock: "First Light" from "Try a starter",
// play, pause and replay, its progress and Home's "Continue watching", a hidden
// page, the watched marks of a series made in "Manage episodes", the editor's
// heading of a single video, and the host's background sound.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, readLocalJSON, notice, storedRecord, setHidden } from './helper.mjs';

const owner = 'device';
const watchKey = (key) => `ovalune.watch.${JSON.stringify([owner, key])}`;

async function startPaused(page) {
  await page.clock.runFor(700);
  await started(page);
  await enterHome(page);
}

const readout = (page) => page.locator('.motion-time').textContent();
const frameShown = (page) => page.locator('.motion-scrubber').inputValue().then(Number);
const playButton = (page) => page.locator('.motion-transport .motion-play');

async function openFirstLight(page) {
  await page.getByRole('button', { name: 'Create', exact: true }).first().click();
  await page.getByRole('button', { name: /Frame-by-frame animation/ }).click();
  await page.getByRole('button', { name: 'First Light' }).click();
  await page.locator('.motion-page .motion-canvas').waitFor();
}


test('First Light plays, pauses and replays, and Home\'s Continue watching brings it back to the same place', async (t) => {
  await withStudio(t, { clock: 'paused' }, async ({ page }) => {
    await startPaused(page);
    await openFirstLight(page);
    // Offered paused, with a copy; nothing is remembered before Play.
    assert.equal(await playButton(page).textContent(), 'Play');
    assert.equal(await readout(page), '0:00 / 0:16');
    assert.equal(await page.getByRole('button', { name: 'Make a copy' }).isVisible(), true);
    await page.clock.runFor(3000);
    assert.equal(await frameShown(page), 0, 'paused means the clock stands still');
    assert.equal(await readLocalJSON(page, watchKey('starter/first-light')), null);

    await playButton(page).click();
    await page.clock.runFor(1000);
    assert.equal(await readout(page), '0:01 / 0:16');
    const afterOne = await frameShown(page);
    assert.ok(afterOne > 0, 'frames follow the clock');
    await playButton(page).click();
    assert.deepEqual(await readLocalJSON(page, watchKey('starter/first-light')),
      { episode: 'first-light-0', offset: 1000, finished: [] });

    // Replay while paused shows the first frame and stays paused.
    await page.getByRole('button', { name: 'Replay' }).click();
    assert.equal(await frameShown(page), 0);
    assert.equal(await playButton(page).textContent(), 'Play');

    await playButton(page).click();
    await page.clock.runFor(2500);
    await playButton(page).click();
    const left = await frameShown(page);
    await page.getByRole('button', { name: 'Close' }).click();
    assert.deepEqual(await readLocalJSON(page, `ovalune.last-watch.${owner}`), { key: 'starter/first-light', title: 'First Light' });

    await page.getByRole('button', { name: 'Home', exact: true }).first().click();
    await page.getByRole('button', { name: 'Continue watching' }).click();
    await page.locator('.motion-page .motion-canvas').waitFor();
    assert.equal(await frameShown(page), left, 'the same frame');
    assert.equal(await readout(page), '0:02 / 0:16');
    assert.equal(await playButton(page).textContent(), 'Pause', 'Continue watching plays on');

    // A copy of the starter is a work of the library, open in the editor.
    await page.getByRole('button', { name: 'Make a copy' }).click();
    await page.waitForFunction(() => !document.body.classList.contains('hub-mode') && !document.getElementById('modal').open);
    assert.equal(await page.locator('#projectName').textContent(), 'First Light');
    assert.equal(await page.locator('#episodeManager').textContent(), 'Manage episodes');
    await storedRecord(page, (d) => d.title === 'First Light' && d.scenes[0].soundtrack?.name === 'Lantern Waltz', 'the copy');
  });
});

test('a hidden page pauses the film unless Background sound is on', async (t) => {
  await withStudio(t, { clock: 'paused' }, async ({ page }) => {
    await startPaused(page);
    await openFirstLight(page);
    await playButton(page).click();
    await page.clock.runFor(500);
    await setHidden(page, true);
    assert.equal(await playButton(page).textContent(), 'Play', 'paused when hidden');
    await setHidden(page, false);

    await playButton(page).click();
    await page.getByRole('button', { name: 'Background sound' }).click();
    assert.equal(await page.getByRole('button', { name: 'Background sound' }).getAttribute('aria-pressed'), 'true');
    const before = await frameShown(page);
    await setHidden(page, true);
    await page.clock.runFor(2000);
    assert.equal(await playButton(page).textContent(), 'Pause', 'plays on with background sound');
    assert.equal(await frameShown(page), before, 'no painting while hidden');
    await setHidden(page, false);
    assert.ok(await frameShown(page) > before, 'the picture catches up with the time that passed');
  });
});

async function newAnimation(page, series, title, episode) {
  await page.getByRole('button', { name: 'Create', exact: true }).first().click();
  await page.getByRole('button', { name: /Frame-by-frame animation/ }).click();
  await page.getByRole('button', { name: 'New animation' }).click();
  if (series) await page.getByRole('button', { name: 'Episode series' }).click();
  await page.getByRole('textbox', { name: series ? 'Series title' : 'Video title' }).fill(title);
  if (series) await page.getByRole('textbox', { name: 'Episode title' }).fill(episode);
  await page.getByRole('button', { name: 'Create animation' }).click();
  await page.locator('#art').waitFor();
}

async function answer(page, title, value) {
  const box = page.getByRole('textbox', { name: title });
  await box.fill(value);
  await box.press('Enter');
}

test('a single video shows its title; Make a series and Add episode make a series whose episodes are marked watched only after a wrap', async (t) => {
  await withStudio(t, { clock: 'paused' }, async ({ page }) => {
    await startPaused(page);
    await newAnimation(page, false, 'Paper Boat');
    const heading = page.locator('#sceneHeading');
    assert.equal(await heading.textContent(), 'Paper Boat');
    await page.locator('#projectMenu').click();
    await page.getByRole('button', { name: 'Rename project' }).click();
    await answer(page, 'Rename project', 'Paper Kite');
    assert.equal(await heading.textContent(), 'Paper Kite', 'the heading follows a rename');

    const manager = page.locator('#episodeManager');
    assert.equal(await manager.textContent(), 'Video settings');
    await manager.click();
    await page.getByRole('button', { name: 'Make a series' }).click();
    await answer(page, 'First episode title', 'Morning');
    assert.equal(await heading.textContent(), 'Morning');
    assert.equal(await manager.textContent(), 'Manage episodes');
    assert.equal(await page.getByRole('button', { name: 'Use as single video' }).isVisible(), true);
    await page.getByRole('button', { name: 'Add episode' }).click();
    await answer(page, 'New episode title', 'Evening');
    assert.equal(await heading.textContent(), 'Evening');
    // Two frames each, so the films move.
    await page.getByRole('button', { name: 'Add blank frame' }).click();
    await manager.click();
    assert.equal(await page.getByRole('button', { name: 'Use as single video' }).count(), 0);
    await page.getByRole('button', { name: 'E1 · Morning' }).click();
    await page.getByRole('button', { name: 'Add blank frame' }).click();

    // Play animation plays the episode open in the editor.
    await page.getByRole('button', { name: 'Play animation' }).click();
    await page.locator('.motion-page .motion-canvas').waitFor();
    const rows = page.locator('.watch-queue .episode-choice');
    const next = page.getByRole('button', { name: 'Next episode' });
    assert.equal(await next.isDisabled(), false);
    assert.deepEqual(await rows.locator('.episode-number').allTextContents(), ['Episode 1', 'Episode 2']);

    // Dragging past the end never counts.
    const scrubber = page.locator('.motion-scrubber');
    await scrubber.fill('1');
    await scrubber.fill('0');
    await scrubber.dispatchEvent('change');
    assert.deepEqual(await rows.locator('.episode-number').allTextContents(), ['Episode 1', 'Episode 2']);
    // Two frames at 4 fps: one loop is 500 ms.
    await page.clock.runFor(400);
    assert.deepEqual(await rows.locator('.episode-number').allTextContents(), ['Episode 1', 'Episode 2'], 'not before the end');
    await page.clock.runFor(200);
    assert.deepEqual(await rows.locator('.episode-number').allTextContents(), ['Episode 1 · ✓ Watched', 'Episode 2']);

    await next.click();
    assert.equal(await page.locator('.watch-info h1').textContent(), 'Evening');
    assert.equal(await next.isDisabled(), true, 'no next episode after the last');
    await page.clock.runFor(600);
    assert.deepEqual(await rows.locator('.episode-number').allTextContents(),
      ['Episode 1 · ✓ Watched', 'Episode 2 · ✓ Watched']);
  });
});

test('background sound goes to the host, and a stale stop report changes nothing', async (t) => {
  const host = (page) => page.addInitScript(() => {
    window.hostCalls = [];
    window.OvaluneNative = {
      startMotionAudio: (id, title, src, at, length, volume) => window.hostCalls.push(['start', id, title, at, length, volume]),
      stopMotionAudio: (id) => window.hostCalls.push(['stop', id]),
      motionVolume: (id, volume) => window.hostCalls.push(['volume', id, volume]),
    };
  });
  await withStudio(t, { clock: 'paused', beforeLoad: host }, async ({ page }) => {
    await startPaused(page);
    await openFirstLight(page);
    await playButton(page).click();
    const background = page.getByRole('button', { name: 'Background sound' });
    await background.click();
    await background.click();
    await background.click();
    const starts = await page.evaluate(() => window.hostCalls.filter((c) => c[0] === 'start'));
    assert.equal(starts.length, 2);
    const [older, current] = starts.map((c) => c[1]);
    assert.notEqual(older, current);
    assert.deepEqual(starts[1].slice(2, 3).concat(starts[1].slice(5)), ['First Light · Lanterns at dawn', 0.65], 'the display title and the soundtrack\'s volume');

    await page.evaluate((id) => window.ovaluneMotionStopped(id, 'An older sound ended.'), older);
    assert.equal(await playButton(page).textContent(), 'Pause');
    assert.equal(await background.getAttribute('aria-pressed'), 'true');

    await page.evaluate((id) => window.ovaluneMotionStopped(id, 'The sound stopped on this device.'), current);
    assert.equal(await playButton(page).textContent(), 'Play');
    assert.equal(await background.getAttribute('aria-pressed'), 'false');
    assert.equal((await notice(page)).text, 'The sound stopped on this device.');
  });
});

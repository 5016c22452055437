// The motion player's viewing modes on "First Light": full screen in the page
// when the browser refuses, Escape and the host's back request leaving one
// step at a time, the cinema controls fading while the film runs, the pop-out
// window carrying the film while the studio is hidden, and a fake host's full
// screen and picture-in-picture, all undone when the player closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, notice, setHidden } from './helper.mjs';

const playButton = (page) => page.locator('.motion-transport .motion-play');
const frameShown = (page) => page.locator('.motion-scrubber').inputValue().then(Number);
const modalClasses = (page) => page.locator('#modal').evaluate((m) => [...m.classList].filter((c) => !['player', 'motion-page'].includes(c)).sort());
const modalOpen = (page) => page.locator('#modal').evaluate((m) => m.open);
const fullscreenButton = (page) => page.locator('.motion-modes').getByRole('button', { name: /fullscreen/i });
const screenBox = (page) => page.locator('.motion-screen').boundingBox();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function openFirstLight(page) {
  await page.getByRole('button', { name: 'Create', exact: true }).first().click();
  await page.getByRole('button', { name: /Frame-by-frame animation/ }).click();
  await page.getByRole('button', { name: 'First Light' }).click();
  await page.locator('.motion-page .motion-canvas').waitFor();
}

async function home(page, clock) {
  if (clock) await page.clock.runFor(700);
  await started(page);
  await enterHome(page);
}


const refuseFullscreen = (page) => page.addInitScript(() => {
  Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('Fullscreen is not allowed here.'));
});

test('refused by the browser, Fullscreen fills the window in the page; Escape and the host\'s back leave the drawer, then full screen, then the player', async (t) => {
  await withStudio(t, { beforeLoad: refuseFullscreen }, async ({ page }) => {
    await home(page);
    const ways = [
      { name: 'Escape', leave: () => page.keyboard.press('Escape') },
      { name: 'back', leave: () => page.evaluate(() => window.ovaluneBack()) },
    ];
    for (const way of ways) {
      await openFirstLight(page);
      await fullscreenButton(page).click();
      await page.locator('#modal.cinema').waitFor();
      assert.deepEqual(await modalClasses(page), ['cinema', 'immersive'], way.name);
      assert.equal(await fullscreenButton(page).textContent(), 'Exit fullscreen');
      assert.deepEqual(await screenBox(page), { x: 0, y: 0, width: 1280, height: 800 }, 'the film fills the window');
      assert.equal(await page.locator('.watch-info h1').isVisible(), false, 'no title block over the film');
      assert.equal(await page.getByRole('button', { name: 'Close' }).isVisible(), true);

      await page.getByRole('button', { name: 'Episodes' }).click();
      await page.locator('.episode-drawer').waitFor();
      await way.leave();
      assert.equal(await page.locator('.episode-drawer').isVisible(), false, `${way.name} closes the drawer first`);
      assert.deepEqual(await modalClasses(page), ['cinema', 'immersive']);
      if (way.name === 'Escape') {
        assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Episodes');
      }

      await way.leave();
      assert.equal(await modalOpen(page), true, `${way.name} then leaves full screen only`);
      assert.deepEqual(await modalClasses(page), []);
      assert.equal(await fullscreenButton(page).textContent(), 'Fullscreen');
      assert.ok((await screenBox(page)).width < 1100, 'the film back in the page layout');

      await way.leave();
      assert.equal(await modalOpen(page), false, `${way.name} at last closes the player`);
    }
  });
});

test('in cinema the controls fade while the film runs and come back on any activity; paused or with the drawer open they stay', async (t) => {
  await withStudio(t, { clock: 'paused' }, async ({ page }) => {
    await home(page, true);
    await openFirstLight(page);
    await playButton(page).click();
    // The browser grants its full screen here; the layout follows it.
    await fullscreenButton(page).click();
    await page.locator('#modal.cinema').waitFor();
    assert.equal(await page.evaluate(() => document.fullscreenElement === document.documentElement), true);
    const quiet = async () => (await modalClasses(page)).includes('quiet-player');
    const transport = page.locator('.motion-transport');

    await page.clock.runFor(2700);
    assert.equal(await quiet(), false, 'not before 2.8 s');
    await page.clock.runFor(200);
    assert.equal(await quiet(), true);
    assert.equal(await transport.evaluate((e) => getComputedStyle(e).pointerEvents), 'none', 'faded controls take no clicks');

    await page.mouse.move(400, 300);
    assert.equal(await quiet(), false, 'pointer movement shows them');
    await page.clock.runFor(2900);
    assert.equal(await quiet(), true);
    await page.keyboard.press('ArrowLeft');
    assert.equal(await quiet(), false, 'a key shows them');

    const holds = [
      { name: 'paused', set: () => playButton(page).click() },
      { name: 'drawer open', set: async () => { await playButton(page).click(); await page.getByRole('button', { name: 'Episodes' }).click(); } },
    ];
    for (const hold of holds) {
      await hold.set();
      await page.clock.runFor(6000);
      assert.equal(await quiet(), false, hold.name);
    }
    assert.equal(await playButton(page).textContent(), 'Pause', 'the film ran while the drawer was open');
  });
});

test('the pop-out window carries the film while the studio is hidden and hands the clock back when it closes', async (t) => {
  await withStudio(t, {}, async ({ page, context }) => {
    await home(page);
    await openFirstLight(page);
    await playButton(page).click();
    const opened = context.waitForEvent('page');
    await page.getByRole('button', { name: 'Pop out' }).click();
    const popup = await opened;
    assert.equal(await popup.title(), 'First Light · Lanterns at dawn');
    const popPlay = popup.locator('#popPlay');
    assert.equal(await popPlay.textContent(), 'Pause');

    // Its Pause pauses the player; the window then shows the studio's picture.
    await popPlay.click();
    assert.equal(await playButton(page).textContent(), 'Play');
    assert.equal(await popPlay.textContent(), 'Play');
    const studioPicture = await page.locator('.motion-canvas').evaluate((c) => c.toDataURL());
    assert.equal(await popup.locator('canvas').evaluate((c) => c.toDataURL()), studioPicture);
    await popPlay.click();

    // A hidden window's timers are throttled: here they wait ten seconds.
    await page.evaluate(() => {
      window.realSetTimeout = window.setTimeout;
      window.setTimeout = (fn, ms, ...rest) => window.realSetTimeout(fn, Math.max(ms ?? 0, 10000), ...rest);
    });
    await setHidden(page, true);
    const hiddenAt = await frameShown(page);
    await pause(1500);
    assert.equal(await playButton(page).textContent(), 'Pause', 'a hidden studio does not pause the film');
    assert.ok(await frameShown(page) >= hiddenAt + 5, 'the pop-out window\'s timers move the film on');

    await page.getByRole('button', { name: 'Pop out' }).click();
    await pause(300);
    assert.equal(context.pages().length, 2, 'a second Pop out only focuses the window');

    await page.evaluate(() => { window.setTimeout = window.realSetTimeout; });
    await setHidden(page, false);
    const before = await frameShown(page);
    const gone = popup.waitForEvent('close');
    await popup.getByRole('button', { name: 'Return to studio' }).click();
    await gone;
    const after = await frameShown(page);
    assert.ok(after >= before && after <= before + 8, `no jump when the clock comes back (${before} then ${after})`);
    await pause(1000);
    assert.ok(await frameShown(page) >= after + 4, 'the studio\'s own timers move the film again');

    // The window follows the episodes, and closing the player closes it.
    const again = context.waitForEvent('page');
    await page.getByRole('button', { name: 'Pop out' }).click();
    const second = await again;
    await page.getByRole('button', { name: 'Next episode' }).click();
    assert.equal(await second.title(), 'First Light · The morning signal', 'the window follows the episode');
    const closed = second.waitForEvent('close');
    await page.getByRole('button', { name: 'Close' }).click();
    await closed;
    assert.equal(await modalOpen(page), false);
  });
});

test('through a host: its full screen and picture-in-picture, a refusal in one sentence, and everything undone on close', async (t) => {
  const host = (page) => page.addInitScript(() => {
    window.hostCalls = [];
    window.pipAnswer = false;
    window.OvaluneNative = {
      motionFullscreen: (on) => window.hostCalls.push(['fullscreen', on]),
      popMotion: () => {
        window.hostCalls.push(['pop']);
        return window.pipAnswer;
      },
    };
  });
  await withStudio(t, { clock: 'paused', beforeLoad: host }, async ({ page, context }) => {
    await home(page, true);
    await openFirstLight(page);
    await playButton(page).click();
    const calls = () => page.evaluate(() => window.hostCalls);

    await fullscreenButton(page).click();
    assert.deepEqual(await calls(), [['fullscreen', true]]);
    assert.deepEqual(await modalClasses(page), ['cinema', 'immersive']);
    assert.equal(await page.evaluate(() => document.fullscreenElement), null, 'the host\'s full screen, not the browser\'s');

    const popOut = page.getByRole('button', { name: 'Pop out' });
    await popOut.click();
    assert.deepEqual(await notice(page), { text: 'Picture-in-picture is unavailable on this device.', shown: true });
    await page.clock.runFor(3400);
    await page.evaluate(() => { window.pipAnswer = true; });
    // The controls faded meanwhile; the pointer brings them back.
    await page.mouse.move(640, 400);
    await popOut.click();
    assert.equal((await notice(page)).shown, false);
    assert.equal(context.pages().length, 1, 'no window of its own beside the host\'s');

    await page.evaluate(() => window.ovalunePipChanged(true));
    assert.equal(await page.locator('.motion-transport').isVisible(), false, 'only the film in the host\'s little window');
    assert.deepEqual(await screenBox(page), { x: 0, y: 0, width: 1280, height: 800 });
    await setHidden(page, true);
    assert.equal(await playButton(page).textContent(), 'Pause', 'picture-in-picture keeps the film running');
    await setHidden(page, false);
    await page.evaluate(() => window.ovalunePipChanged(false));

    await page.getByRole('button', { name: 'Close' }).click();
    assert.equal(await modalOpen(page), false);
    assert.deepEqual(await calls(), [['fullscreen', true], ['pop'], ['pop'], ['fullscreen', false]]);
    assert.deepEqual(await modalClasses(page), []);
    assert.equal(await page.evaluate(() => 'ovalunePipChanged' in window), false);
  });
});

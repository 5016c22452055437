// The canvas camera as a maker uses it: the zoom buttons and read-out, panning
// only what a zoomed canvas has to spare, strokes drawn while zoomed stored in
// drawing units, the middle button and "Pan", fingers (a pinch during a stroke,
// a third finger), the wheel over the canvas and over the film strip, and the
// full-screen desk with Escape, the back request and a host's full screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, importWork, openWork, storedRecord, titled } from './helper.mjs';

const paper = '#fff9ef';
const ink = [0x25, 0x23, 0x37];

function story(title, frames = [[]]) {
  return {
    format: 'ovalune',
    version: 1,
    mode: 'story',
    title,
    scenes: [{ id: 'one', name: 'Only', dialogue: '', ending: false, choices: [], paper, bg: '', look: 0, fps: 4, frames }],
  };
}

// The strokes of the stored work's first frame, once `check` holds for them.
async function storedStrokes(page, title, check, what) {
  const record = await storedRecord(page, (p) => check(p.scenes[0].frames[0]), what, titled(title));
  return record.data.scenes[0].frames[0];
}

// Draws a marker stroke at rest and waits for it: whatever an earlier gesture
// stored would have been saved before it, so the count tells what that stored.
async function strokesAfterMarker(page, title, before) {
  await page.getByRole('button', { name: 'Fit' }).click();
  const box = await canvasBox(page);
  await page.mouse.move(box.x + 20, box.y + 20);
  await page.mouse.down();
  await page.mouse.move(box.x + 60, box.y + 20, { steps: 3 });
  await page.mouse.up();
  const strokes = await storedStrokes(page, title, (s) => s.length > before && s.at(-1).points[0][1] < 40, 'marker stroke');
  return strokes.length - before - 1;
}

const readout = (page) => page.locator('.canvas-camera .zoom-readout').textContent();
// Touch moves reach the page on its next display frames: wait for the read-out.
const readoutShows = (page, text) => page.waitForFunction((want) => document.querySelector('.zoom-readout').textContent === want, text);
const nextFrames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
const canvasBox = (page) => page.locator('#art').boundingBox();
const viewBox = (page) => page.locator('.canvas-frame').boundingBox();
// Whole pixels: the browser reports the pointer there, and a zoom turns about it.
const centreOf = (box) => [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];

// Colours of the editor canvas's pixels at points in drawing units.
function canvasAt(page, points) {
  return page.evaluate((pts) => {
    const ctx = document.getElementById('art').getContext('2d');
    return pts.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3)));
  }, points);
}
const isInk = (rgb) => rgb.every((v, i) => Math.abs(v - ink[i]) <= 3);

async function middleDrag(page, from, to) {
  await page.mouse.move(...from);
  await page.mouse.down({ button: 'middle' });
  await page.mouse.move(...to, { steps: 6 });
  await page.mouse.up({ button: 'middle' });
}

function near(actual, expected, what, tolerance = 0.6) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);
}

test('the zoom buttons step from 100 % by 125 % up to 800 %; at 100 % nothing pans; opening a work resets', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, story('Steps'));
    // The desk's first tour may have scrolled the page to its control; a later opening starts at the top.
    await page.evaluate(() => window.scrollTo(0, 0));
    const controls = page.locator('.canvas-camera');
    assert.deepEqual(
      await controls.locator('button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label') ?? b.textContent)),
      ['Pan', 'Zoom out', 'Zoom in', 'Fit', 'Fullscreen canvas'],
    );
    assert.equal(await page.getByRole('button', { name: 'Pan' }).getAttribute('aria-pressed'), 'false');
    const rest = await canvasBox(page);

    // At 100 % neither "Zoom out", a middle drag nor a "Pan" drag moves the canvas.
    assert.equal(await readout(page), '100%');
    await page.getByRole('button', { name: 'Zoom out' }).click();
    assert.equal(await readout(page), '100%');
    const [cx, cy] = centreOf(rest);
    await middleDrag(page, [cx, cy], [cx + 150, cy + 90]);
    await page.getByRole('button', { name: 'Pan' }).click();
    assert.equal(await page.getByRole('button', { name: 'Pan' }).getAttribute('aria-pressed'), 'true');
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx - 120, cy - 60, { steps: 6 });
    await page.mouse.up();
    assert.deepEqual(await canvasBox(page), rest);
    await page.getByRole('button', { name: 'Pan' }).click();
    assert.equal(await strokesAfterMarker(page, 'Steps', 0), 0, 'panning drew nothing');

    await page.getByRole('button', { name: 'Zoom in' }).click();
    assert.equal(await readout(page), '125%');
    const zoomed = await canvasBox(page);
    near(zoomed.width, rest.width * 1.25, 'width at 125 %');
    near(zoomed.x + zoomed.width / 2, cx, 'zoomed about the centre');
    const shown = [];
    for (let press = 0; press < 11; press++) {
      await page.getByRole('button', { name: 'Zoom in' }).click();
      shown.push(await readout(page));
    }
    assert.deepEqual(shown, ['156%', '195%', '244%', '305%', '381%', '477%', '596%', '745%', '800%', '800%', '800%']);
    near((await canvasBox(page)).width, rest.width * 8, 'width at 800 %', 1);

    // Opening a work puts the camera back at rest.
    await page.getByRole('button', { name: 'Return to home' }).click();
    await importWork(page, story('Next'));
    assert.equal(await readout(page), '100%');
    assert.deepEqual(await canvasBox(page), rest);
  });
});

test('at 200 % a stroke is stored in drawing units; the middle button pans with "Pan" off, the primary only with it on', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, story('Zoomed'));
    const view = await viewBox(page);
    const [cx, cy] = centreOf(view);
    // One wheel notch of this size doubles the scale about the pointer.
    await page.mouse.move(cx, cy);
    await page.mouse.wheel(0, -Math.log(2) / 0.0035);
    await page.waitForFunction(() => document.querySelector('.zoom-readout').textContent === '200%');
    let box = await canvasBox(page);
    near(box.width, view.width * 2, 'width at 200 %');
    // Doubling about the pointer: each edge moves to twice its distance from it.
    near(box.x, 2 * view.x - cx, 'centred at 200 %');

    // A middle drag moves the content with the pointer and draws nothing.
    await middleDrag(page, [cx, cy], [cx - 120, cy - 50]);
    box = await canvasBox(page);
    near(box.x, 2 * view.x - cx - 120, 'panned left');
    near(box.y, 2 * view.y - cy - 50, 'panned up');

    // Where each screen point falls in drawing units, from the zoom and pan alone.
    const units = ([sx, sy]) => [
      480 + ((sx - cx + 120) * 960) / (2 * view.width),
      270 + ((sy - cy + 50) * 540) / (2 * view.height),
    ];
    const path = [[cx - 200, cy - 80], [cx - 60, cy + 40], [cx + 150, cy + 100]];
    await page.mouse.move(...path[0]);
    await page.mouse.down();
    for (const p of path.slice(1)) await page.mouse.move(...p, { steps: 4 });
    await page.mouse.up();
    const [line] = await storedStrokes(page, 'Zoomed', (s) => s.length === 1, 'zoomed stroke');
    assert.ok(line.points.flat().every(Number.isInteger), JSON.stringify(line.points));
    for (const [i, at] of [[0, path[0]], [line.points.length - 1, path[2]]]) {
      const [ux, uy] = units(at);
      assert.ok(Math.abs(line.points[i][0] - ux) <= 1 && Math.abs(line.points[i][1] - uy) <= 1,
        `point ${i} is ${line.points[i]}, expected about ${[ux, uy].map(Math.round)}`);
    }
    assert.ok(isInk((await canvasAt(page, [line.points.at(-1)]))[0]), 'the stroke shows where it was drawn');

    // Dragged far, the canvas stops with its edge on the view's edge.
    await middleDrag(page, [cx, cy], [cx + 700, cy + 400]);
    box = await canvasBox(page);
    near(box.x, view.x, 'left edge stops at the view');
    near(box.y, view.y, 'top edge stops at the view');

    // With "Pan" on, the primary button pans instead of drawing.
    await page.getByRole('button', { name: 'Pan' }).click();
    assert.equal(await page.locator('.canvas-frame').evaluate((v) => v.classList.contains('pan-mode')), true);
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx - 100, cy - 30, { steps: 5 });
    await page.mouse.up();
    box = await canvasBox(page);
    near(box.x, view.x - 100, 'panned by the primary button');
    near(box.y, view.y - 30, 'panned up by the primary button');
    await page.getByRole('button', { name: 'Pan' }).click();
    assert.equal(await strokesAfterMarker(page, 'Zoomed', 1), 0, 'no drag but the first drew');
  });
});

test('a second finger during a stroke discards it and zooms; a third finger is ignored', async (t) => {
  await withStudio(t, {}, async ({ page, context }) => {
    await openWork(page, story('Fingers'));
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 3 });
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y], i) => ({ x, y, id: i + 1 })),
    });
    const view = await viewBox(page);
    const [cx, cy] = centreOf(view);

    // One finger draws; the stroke shows while it is drawn.
    const a = [cx - 150, cy - 40];
    const b = [cx - 90, cy - 40];
    await touch('touchStart', [a]);
    await touch('touchMove', [[cx - 120, cy - 40]]);
    await touch('touchMove', [b]);
    const midway = [Math.round(((cx - 120 - view.x) * 960) / view.width), Math.round(((cy - 40 - view.y) * 540) / view.height)];
    await page.waitForFunction(([x, y]) => {
      const d = document.getElementById('art').getContext('2d').getImageData(x, y, 1, 1).data;
      return d[0] < 100;
    }, midway);

    // A second finger: the stroke goes and the two fingers zoom, spreading 100 to 200 px.
    await touch('touchStart', [b, [cx + 10, cy - 40]]);
    await page.waitForFunction(([x, y]) => {
      const d = document.getElementById('art').getContext('2d').getImageData(x, y, 1, 1).data;
      return d[0] > 200;
    }, midway);
    for (let step = 1; step <= 5; step++) {
      await touch('touchMove', [[cx - 90 - step * 10, cy - 40], [cx + 10 + step * 10, cy - 40]]);
    }
    await readoutShows(page, '200%');
    await touch('touchEnd', []);
    assert.equal(await strokesAfterMarker(page, 'Fingers', 0), 0, 'lifting both fingers drew nothing');

    // Two fingers zoom; a third one down and moving changes nothing and draws nothing.
    const first = [cx - 100, cy];
    const second = [cx + 100, cy];
    await touch('touchStart', [first]);
    await touch('touchStart', [first, second]);
    await touch('touchMove', [[cx - 150, cy], [cx + 150, cy]]);
    await readoutShows(page, '150%');
    const held = await canvasBox(page);
    const third = [cx + 20, cy + 60];
    await touch('touchStart', [[cx - 150, cy], [cx + 150, cy], third]);
    for (let step = 1; step <= 4; step++) await touch('touchMove', [[cx - 150, cy], [cx + 150, cy], [third[0] + step * 30, third[1] - step * 10]]);
    await nextFrames(page);
    assert.equal(await readout(page), '150%');
    assert.deepEqual(await canvasBox(page), held);
    // The first two still steer, about their midpoint alone.
    await touch('touchMove', [[cx - 200, cy], [cx + 200, cy], [third[0] + 120, third[1] - 40]]);
    await readoutShows(page, '200%');
    const [x] = centreOf(await canvasBox(page));
    near(x, cx, 'still centred');
    await touch('touchEnd', []);
    assert.equal(await strokesAfterMarker(page, 'Fingers', 1), 0, 'the third finger drew nothing');
  });
});

test('the wheel over the canvas never scrolls the page; over the film strip it scrolls the strip to its end, then the page', async (t) => {
  const frames = Array.from({ length: 40 }, () => []);
  await withStudio(t, { viewport: { width: 1280, height: 600 } }, async ({ page }) => {
    await openWork(page, story('Reel', frames));
    const scrollY = () => page.evaluate(() => window.scrollY);
    const stripLeft = () => page.locator('.film').evaluate((strip) => strip.scrollLeft);
    await page.evaluate(() => window.scrollTo(0, 60));
    const [cx, cy] = centreOf(await viewBox(page));

    await page.mouse.move(cx, cy);
    for (const dy of [-120, -120, 400, 500]) await page.mouse.wheel(0, dy);
    await page.mouse.wheel(0, -100);
    await page.waitForTimeout(300);
    assert.equal(await scrollY(), 60, 'the page kept still');
    assert.equal(await readout(page), `${Math.round(100 * Math.exp(0.35))}%`);
    // Sideways, the zoomed canvas pans and the page still keeps still.
    const before = await canvasBox(page);
    await page.mouse.wheel(40, 0);
    await page.waitForTimeout(200);
    near((await canvasBox(page)).x, before.x - 40, 'panned sideways');
    assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 60]);

    // Down the strip goes right; back up it goes left to its start and then the page scrolls up.
    await page.locator('.film').evaluate((strip) => strip.scrollIntoView({ block: 'center' }));
    const pageAt = await scrollY();
    assert.ok(pageAt > 0, `page scrolled to ${pageAt}`);
    const strip = await page.locator('.film').boundingBox();
    await page.mouse.move(strip.x + strip.width / 2, strip.y + strip.height / 2);
    await page.mouse.wheel(0, 300);
    await page.waitForFunction(() => document.querySelector('.film').scrollLeft === 300);
    await page.mouse.wheel(0, 200);
    await page.waitForFunction(() => document.querySelector('.film').scrollLeft === 500);
    for (let left = 500; left > 0; left -= 120) {
      await page.mouse.wheel(0, -120);
      await page.waitForFunction((want) => document.querySelector('.film').scrollLeft === want, Math.max(0, left - 120));
      await page.waitForTimeout(80);
      assert.equal(await scrollY(), pageAt, `page kept still with the strip at ${await stripLeft()}`);
    }
    await page.mouse.wheel(0, -120);
    await page.waitForFunction((was) => window.scrollY < was, pageAt);
    assert.equal(await stripLeft(), 0);
  });
});

test('"Fullscreen canvas" expands the desk over the window; Escape, its button and the back request leave it', async (t) => {
  await withStudio(t, { viewport: { width: 1280, height: 720 } }, async ({ page }) => {
    await openWork(page, story('Wide'));
    const desk = page.locator('.desk');
    const expanded = () => desk.evaluate((d) => d.classList.contains('expanded-desk'));
    // Records whether the page prevented Escape's default, after the page's own handlers.
    await page.evaluate(() => document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') window.escapePrevented = e.defaultPrevented;
    }));

    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.escapePrevented), false, 'Escape is left alone');

    await page.getByRole('button', { name: 'Fullscreen canvas' }).click();
    assert.equal(await expanded(), true);
    await page.waitForFunction(() => document.fullscreenElement?.classList.contains('desk'));
    assert.deepEqual(await desk.boundingBox(), { x: 0, y: 0, width: 1280, height: 720 });
    const art = await canvasBox(page);
    assert.ok(art.width <= (720 - 180) * 1.77778 + 0.5, `canvas ${art.width} px wide`);
    // The desk lies over the editor: the top bar cannot be reached under it.
    const top = await page.evaluate(() => document.elementFromPoint(20, 20).closest('.desk') !== null);
    assert.equal(top, true);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.desk').classList.contains('expanded-desk'));
    assert.equal(await page.evaluate(() => window.escapePrevented), true);
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.getByRole('button', { name: 'Fullscreen canvas' }).waitFor();

    // Its own button, relabelled, leaves it.
    await page.getByRole('button', { name: 'Fullscreen canvas' }).click();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.getByRole('button', { name: 'Exit fullscreen' }).click();
    assert.equal(await expanded(), false);
    await page.waitForFunction(() => document.fullscreenElement === null);
    // Left before the browser granted full screen, it does not stay full screen.
    await page.getByRole('button', { name: 'Fullscreen canvas' }).click();
    await page.getByRole('button', { name: 'Exit fullscreen' }).click();
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
    assert.equal(await expanded(), false);

    // The browser leaving full screen by itself takes the desk along.
    await page.getByRole('button', { name: 'Fullscreen canvas' }).click();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.querySelector('.desk').classList.contains('expanded-desk'));

    // The back request first leaves the desk, then the editor.
    await page.getByRole('button', { name: 'Fullscreen canvas' }).click();
    assert.equal(await page.evaluate(() => window.ovaluneBack()), true);
    assert.equal(await expanded(), false);
    assert.equal(await page.evaluate(() => document.body.dataset.screen), 'editor');
    assert.equal(await page.evaluate(() => window.ovaluneBack()), true);
    assert.equal(await page.evaluate(() => document.body.dataset.screen), 'home');
  });
});

test('a host with its own full screen is asked instead of the browser', async (t) => {
  const beforeLoad = (page) => page.addInitScript(() => {
    window.hostCalls = [];
    window.OvaluneNative = { motionFullscreen: (on) => window.hostCalls.push(on) };
  });
  await withStudio(t, { beforeLoad }, async ({ page }) => {
    await openWork(page, story('Hosted'));
    await page.getByRole('button', { name: 'Fullscreen canvas' }).click();
    assert.equal(await page.locator('.desk').evaluate((d) => d.classList.contains('expanded-desk')), true);
    assert.deepEqual(await page.evaluate(() => window.hostCalls), [true]);
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => window.hostCalls), [true, false]);
    assert.equal(await page.locator('.desk').evaluate((d) => d.classList.contains('expanded-desk')), false);
  });
});

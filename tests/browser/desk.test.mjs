// The drawing desk as a maker uses it: strokes drawn with the mouse and stored
// with whole-number points on their layer, taps, a cancelled touch, undo and
// redo, duplicating and deleting frames with pictures, erasing on one layer,
// hiding the sketch, the speed select, the preview and the keyboard shortcuts.
// Works reach the editor the way a person brings them: a new story from
// Create, or a project file opened from Create.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, notice, readLocalJSON, openWork, solidPng, storedRecord, titled, picturePixels } from './helper.mjs';

const paper = '#fff9ef';
const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
// A colour laid at `alpha` over another, as the sketch layer lies on the paper.
const over = (top, alpha, under) => rgb(top).map((v, i) => Math.round(v * alpha + rgb(under)[i] * (1 - alpha)));
function near(actual, expected, what, tolerance = 3) {
  const want = typeof expected === 'string' ? rgb(expected) : expected;
  const off = Math.max(...want.map((v, i) => Math.abs(v - actual[i])));
  assert.ok(off <= tolerance, `${what}: got rgb(${actual}), expected rgb(${want})`);
}

function story(title, scene) {
  return {
    format: 'ovalune',
    version: 1,
    mode: 'story',
    title,
    scenes: [{ id: 'one', name: 'Only', dialogue: '', ending: false, choices: [], paper, bg: '', look: 0, fps: 4, frames: [[]], ...scene }],
  };
}

// The first scene of the stored work titled `title`, once it satisfies `check`.
async function storedScene(page, title, check, what) {
  return (await storedRecord(page, (p) => check(p.scenes[0]), what, titled(title))).data.scenes[0];
}

// Screen position of a point in drawing units.
async function at(page, [x, y]) {
  const box = await page.locator('#art').boundingBox();
  return [box.x + (x * box.width) / 960, box.y + (y * box.height) / 540];
}

async function drag(page, points) {
  const [first, ...rest] = await Promise.all(points.map((p) => at(page, p)));
  await page.mouse.move(...first);
  await page.mouse.down();
  for (const p of rest) await page.mouse.move(...p, { steps: 4 });
  await page.mouse.up();
}

// Colours of the editor canvas at points in drawing units.
function canvasAt(page, points) {
  return page.evaluate((pts) => {
    const ctx = document.getElementById('art').getContext('2d');
    return pts.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3)));
  }, points);
}

// Colours of a frame's thumbnail in the film strip at points in drawing units.
async function thumbAt(page, frame, points) {
  const src = await page.locator('#frames .frame img').nth(frame).getAttribute('src');
  return (await picturePixels(page, src, points, [960, 540])).colors;
}

const pressed = (page, id) => page.locator(`#${id}`).getAttribute('aria-pressed');
const currentFrame = (page) => page.locator('#frames .frame.current .frame-number').textContent();

test('strokes are stored with whole-number points, their layer, ink and size; a tap stores a dot', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.getByRole('button', { name: 'Create', exact: true }).first().click();
    await page.getByRole('button', { name: /Interactive story/ }).click();
    await page.getByRole('button', { name: 'New story' }).click();
    await page.getByRole('dialog').getByRole('textbox').fill('Sketchbook');
    await page.getByRole('dialog').getByRole('button', { name: 'Save' }).click();
    await page.getByRole('button', { name: 'Draw & animate' }).click();
    await page.locator('#art').waitFor();
    assert.equal(await page.locator('#swatches .swatch.chosen').getAttribute('aria-label'), 'Ink #252337');
    assert.equal(await pressed(page, 'brush'), 'true');
    assert.equal(await page.locator('#sourceTiming').evaluate((option) => option.hidden), true);

    // Fractions of a drawing unit on screen come out as whole numbers.
    await drag(page, [[100.4, 80.6], [300.2, 120.7], [420.5, 200.3]]);
    let scene = await storedScene(page, 'Sketchbook', (s) => s.frames[0].length === 1, 'first stroke');
    let line = scene.frames[0][0];
    assert.deepEqual({ ...line, points: undefined }, { layer: 'ink', tool: 'brush', color: '#252337', size: 6, points: undefined });
    assert.ok(line.points.length >= 3, `${line.points.length} points`);
    assert.ok(line.points.flat().every(Number.isInteger), JSON.stringify(line.points));
    const [x0, y0] = line.points[0];
    assert.ok(Math.abs(x0 - 100.4) <= 1 && Math.abs(y0 - 80.6) <= 1, `starts at ${line.points[0]}`);

    // The sketch layer, a swatch and a wider brush, then a tap.
    await page.getByRole('button', { name: 'Sketch', exact: true }).click();
    await page.getByRole('button', { name: 'Ink #bc9bff' }).click();
    await page.locator('#size').fill('30');
    assert.equal(await page.locator('#widthLabel').textContent(), '30 px');
    await page.mouse.click(...(await at(page, [600, 300])));
    scene = await storedScene(page, 'Sketchbook', (s) => s.frames[0].length === 2, 'tap');
    line = scene.frames[0][1];
    assert.deepEqual(line, { layer: 'sketch', tool: 'brush', color: '#bc9bff', size: 30, points: [[600, 300]] });
    // The dot is round, 30 units across, in the sketch's faded ink.
    const [centre, inside, outside] = await canvasAt(page, [[600, 300], [611, 300], [618, 300]]);
    near(centre, over('#bc9bff', 0.55, paper), 'dot centre');
    near(inside, over('#bc9bff', 0.55, paper), 'inside the dot');
    near(outside, paper, 'outside the dot');
  });
});

test('a cancelled touch keeps its stroke', async (t) => {
  await withStudio(t, {}, async ({ page, context }) => {
    await openWork(page, story('Touch', {}));
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    const touch = async (type, p) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: p ? [{ x: p[0], y: p[1], id: 1 }] : [],
    });
    const path = await Promise.all([[200, 200], [260, 230], [320, 260]].map((p) => at(page, p)));
    await touch('touchStart', path[0]);
    await touch('touchMove', path[1]);
    await touch('touchMove', path[2]);
    await touch('touchCancel');
    const scene = await storedScene(page, 'Touch', (s) => s.frames[0].length === 1, 'cancelled stroke');
    const points = scene.frames[0][0].points;
    assert.ok(points.length >= 3, JSON.stringify(points));
    assert.ok(Math.abs(points.at(-1)[0] - 320) <= 1 && Math.abs(points.at(-1)[1] - 260) <= 1, `ends at ${points.at(-1)}`);
  });
});

test('undo and redo by button and key; redo is lost on another frame', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, story('Undo', {}));
    await drag(page, [[100, 100], [300, 100]]);
    await drag(page, [[100, 300], [300, 300]]);
    await storedScene(page, 'Undo', (s) => s.frames[0].length === 2, 'two strokes');
    const probe = [[200, 300]];
    near((await canvasAt(page, probe))[0], '#252337', 'second stroke drawn');

    await page.getByRole('button', { name: 'Undo drawing' }).click();
    await storedScene(page, 'Undo', (s) => s.frames[0].length === 1, 'after undo');
    near((await canvasAt(page, probe))[0], paper, 'second stroke undone');
    await page.getByRole('button', { name: 'Redo drawing' }).click();
    await storedScene(page, 'Undo', (s) => s.frames[0].length === 2 && s.frames[0][1].points[0][1] === 300, 'after redo');
    near((await canvasAt(page, probe))[0], '#252337', 'second stroke redone');
    assert.equal(await page.locator('#redo').isDisabled(), true);

    // Ctrl+Z twice empties the frame; Ctrl+Shift+Z brings one back.
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    await storedScene(page, 'Undo', (s) => s.frames[0].length === 0, 'undone by key');
    assert.equal(await page.locator('#undo').isDisabled(), true);
    await page.keyboard.press('Control+Shift+z');
    await storedScene(page, 'Undo', (s) => s.frames[0].length === 1 && s.frames[0][0].points[0][1] === 100, 'redone by key');

    // Another frame, and back: what was undone stays undone.
    await page.getByRole('button', { name: 'Add blank frame' }).click();
    assert.equal(await currentFrame(page), '02');
    await page.getByRole('button', { name: 'Select frame 01' }).click();
    assert.equal(await page.locator('#redo').isDisabled(), true);
    await page.keyboard.press('Control+Shift+z');
    await page.getByRole('button', { name: 'Undo drawing' }).click();
    await page.getByRole('button', { name: 'Select frame 02' }).click();
    await page.getByRole('button', { name: 'Select frame 01' }).click();
    assert.equal(await page.locator('#redo').isDisabled(), true);
    await storedScene(page, 'Undo', (s) => s.frames.length === 2 && s.frames[0].length === 0, 'undone stroke stays gone');
  });
});

test('duplicating and deleting frames keeps each frame with its picture and duration', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    const red = await solidPng(page, '#d02020', 16, 9);
    const line = { layer: 'ink', tool: 'brush', color: '#252337', size: 8, points: [[50, 50], [150, 50]] };
    await openWork(page, story('Reel', { frames: [[line], []], frameMedia: [{ src: red, ms: 250 }, null] }));

    await page.getByRole('button', { name: 'Duplicate frame' }).click();
    let scene = await storedScene(page, 'Reel', (s) => s.frames.length === 3, 'duplicate');
    assert.deepEqual(scene.frames, [[line], [line], []]);
    assert.deepEqual(scene.frameMedia, [{ src: red, ms: 250 }, { src: red, ms: 250 }, null]);
    assert.equal(await currentFrame(page), '02');
    const [picture, stroke] = await canvasAt(page, [[480, 400], [100, 50]]);
    near(picture, '#d02020', 'the copy shows the picture', 6);
    near(stroke, '#252337', 'and the strokes', 6);

    // Cancelling leaves the frames alone; confirming deletes the last frame and
    // selects the new last one.
    await page.getByRole('button', { name: 'Select frame 03' }).click();
    await page.getByRole('button', { name: 'Delete frame' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Delete this frame?' }).waitFor();
    await dialog.getByText('The other frames will stay in their current order.').waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await page.locator('#frames .frame').count(), 3);
    await page.getByRole('button', { name: 'Delete frame' }).click();
    await dialog.getByRole('button', { name: 'Delete frame' }).click();
    scene = await storedScene(page, 'Reel', (s) => s.frames.length === 2, 'delete');
    assert.equal(scene.frameMedia.length, 2);
    assert.equal(await currentFrame(page), '02');
    assert.equal(await page.locator('#frameCount').textContent(), '2');

    await page.getByRole('button', { name: 'Delete frame' }).click();
    await dialog.getByRole('button', { name: 'Delete frame' }).click();
    scene = await storedScene(page, 'Reel', (s) => s.frames.length === 1, 'second delete');
    assert.deepEqual(scene.frameMedia, [{ src: red, ms: 250 }]);
    assert.equal(await page.locator('#removeFrame').isDisabled(), true);
  });
});

test('an eraser on the ink leaves the sketch beneath; a hidden sketch leaves canvas and thumbnail', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    // Sketch stroke across, ink stroke down, crossing at (480, 270).
    const sketch = { layer: 'sketch', tool: 'brush', color: '#3050c0', size: 40, points: [[300, 270], [660, 270]] };
    const ink = { layer: 'ink', tool: 'brush', color: '#c03030', size: 40, points: [[480, 100], [480, 440]] };
    await openWork(page, story('Layers', { frames: [[sketch, ink]] }));
    const crossing = [480, 270];
    const inkOnly = [480, 150];
    const sketchOnly = [340, 270];
    const inkKept = [480, 430];
    near((await canvasAt(page, [crossing]))[0], '#c03030', 'ink above the sketch');

    // "e" takes the eraser; erase along the ink.
    await page.keyboard.press('e');
    assert.equal(await pressed(page, 'eraser'), 'true');
    await page.locator('#size').fill('48');
    await drag(page, [[480, 120], [480, 380]]);
    await storedScene(page, 'Layers', (s) => s.frames[0].length === 3 && s.frames[0][2].tool === 'eraser', 'eraser stroke');
    let [cross, inkGone, sketchKept, inkLeft] = await canvasAt(page, [crossing, inkOnly, sketchOnly, inkKept]);
    near(cross, over('#3050c0', 0.55, paper), 'sketch visible where the ink was erased');
    near(inkGone, paper, 'erased ink shows the paper');
    near(inkLeft, '#c03030', 'ink beyond the eraser');
    near(sketchKept, over('#3050c0', 0.55, paper), 'sketch elsewhere');

    // Hiding the sketch removes it from the canvas and the film strip, and leaves the sketch layer.
    await page.getByRole('button', { name: 'Sketch', exact: true }).click();
    await page.getByLabel('Show sketch').uncheck();
    await storedScene(page, 'Layers', (s) => s.hideSketch === true, 'hidden sketch');
    assert.equal(await pressed(page, 'layerInk'), 'true');
    [cross, , sketchKept] = await canvasAt(page, [crossing, inkOnly, sketchOnly]);
    near(cross, paper, 'hidden sketch at the crossing');
    near(sketchKept, paper, 'hidden sketch');
    const [thumbCross, thumbSketch, thumbInk] = await thumbAt(page, 0, [crossing, sketchOnly, inkKept]);
    near(thumbCross, paper, 'thumbnail without the sketch', 12);
    near(thumbSketch, paper, 'thumbnail without the sketch', 12);
    near(thumbInk, '#c03030', 'thumbnail keeps the ink', 16);

    // Choosing the sketch layer shows it again.
    await page.getByRole('button', { name: 'Sketch', exact: true }).click();
    assert.equal(await page.getByLabel('Show sketch').isChecked(), true);
    await storedScene(page, 'Layers', (s) => s.hideSketch === false, 'sketch shown again');
    near((await thumbAt(page, 0, [sketchOnly]))[0], over('#3050c0', 0.55, paper), 'thumbnail with the sketch', 12);
  });
});

test('the onion skin shows the previous frame at the stored strength, and keeps a new strength', async (t) => {
  const local = { 'ovalune.prefs': JSON.stringify({ ghostStrength: 40 }) };
  await withStudio(t, { local }, async ({ page }) => {
    const line = { layer: 'ink', tool: 'brush', color: '#c03030', size: 30, points: [[100, 100], [500, 100]] };
    const later = { layer: 'ink', tool: 'brush', color: '#3050c0', size: 30, points: [[100, 300], [500, 300]] };
    await openWork(page, story('Onion', { frames: [[line], [later]] }));
    assert.equal(await page.locator('#ghostPercent').textContent(), '40%');
    await page.getByRole('button', { name: 'Select frame 02' }).click();
    near((await canvasAt(page, [[300, 100]]))[0], paper, 'no ghost while the onion is off');
    await page.getByRole('button', { name: 'Onion skin' }).click();
    assert.equal(await pressed(page, 'onion'), 'true');
    await page.getByText('Previous frame opacity').waitFor();
    near((await canvasAt(page, [[300, 100]]))[0], over('#c03030', 0.4, paper), 'ghost at 40%');

    await page.locator('#ghostStrength').fill('60');
    assert.equal(await page.locator('#ghostPercent').textContent(), '60%');
    near((await canvasAt(page, [[300, 100]]))[0], over('#c03030', 0.6, paper), 'ghost at 60%');
    assert.equal((await readLocalJSON(page, 'ovalune.prefs')).ghostStrength, 60);
    // The first frame has no frame before it: the last one does not wrap round.
    await page.getByRole('button', { name: 'Select frame 01' }).click();
    near((await canvasAt(page, [[300, 300]]))[0], paper, 'no ghost on the first frame');
  });
});

test('speed: "Original timing" only with frame pictures, then 8 fps; the preview loops and stops', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
    await openWork(page, story('Timing', { frames: [[], [], []], frameMedia: [{ src: dot, ms: 120 }, null, null] }));
    const speed = page.getByRole('combobox', { name: 'Animation speed' });
    assert.equal(await speed.inputValue(), '4');
    assert.equal(await page.locator('#sourceTiming').evaluate((option) => option.hidden), false);
    await speed.selectOption({ label: 'Original timing' });
    await storedScene(page, 'Timing', (s) => s.originalTiming === true && s.fps === 4, 'original timing');
    await speed.selectOption({ label: '8 fps' });
    await storedScene(page, 'Timing', (s) => s.originalTiming === false && s.fps === 8, '8 fps');

    // The preview walks the frames and wraps; pausing leaves the frame it reached.
    await page.getByRole('button', { name: 'Preview animation' }).click();
    await page.getByRole('button', { name: 'Pause animation' }).waitFor();
    for (const n of ['02', '03', '01']) await page.locator('#frames .frame.current .frame-number', { hasText: n }).waitFor();
    await page.getByRole('button', { name: 'Pause animation' }).click();
    const reached = await currentFrame(page);
    await page.waitForTimeout(300);
    assert.equal(await currentFrame(page), reached);
    await page.getByRole('button', { name: 'Preview animation' }).waitFor();
  });
});

test('a one-frame preview asks for a second frame; shortcuts wait while typing', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    const line = { layer: 'ink', tool: 'brush', color: '#252337', size: 8, points: [[50, 50], [150, 50]] };
    await openWork(page, story('Keys', { frames: [[line]] }));
    await page.getByRole('button', { name: 'Preview animation' }).click();
    assert.deepEqual(await notice(page), { text: 'Add a second frame to preview movement.', shown: true });

    await page.keyboard.press('e');
    assert.equal(await pressed(page, 'eraser'), 'true');
    await page.keyboard.press('Control+b');
    assert.equal(await pressed(page, 'brush'), 'true');

    // Typing in a choice's text changes neither the tool nor the drawing.
    await page.getByRole('button', { name: 'Add choice' }).click();
    const text = page.getByRole('textbox', { name: 'Choice 1 text' });
    await text.pressSequentially('eb');
    assert.equal(await pressed(page, 'brush'), 'true');
    await text.press('e');
    assert.equal(await pressed(page, 'eraser'), 'false');
    await text.press('Control+z');
    // So do the slider and an open dialog.
    await page.locator('#size').focus();
    await page.keyboard.press('e');
    assert.equal(await pressed(page, 'eraser'), 'false');
    await page.getByRole('button', { name: 'Project menu' }).click();
    await page.getByRole('dialog').waitFor();
    await page.keyboard.press('e');
    assert.equal(await pressed(page, 'eraser'), 'false');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'hidden' });
    await page.keyboard.press('e');
    assert.equal(await pressed(page, 'eraser'), 'true');
    const scene = await storedScene(page, 'Keys', (s) => s.choices.length === 1, 'choice added');
    assert.equal(scene.frames[0].length, 1);
  });
});

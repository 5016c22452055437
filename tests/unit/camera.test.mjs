// The canvas camera's arithmetic: where content ends up after a move, how far a
// zoomed canvas may travel, what a wheel event or a pinch step asks for, and how
// far the film strip scrolls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  measure, pinchRatio, wheelMove, moveCamera, clampCamera, readout, filmScroll,
  zoomInRatio, zoomOutRatio,
} from '../../studio/src/desk/camera-math.js';

const close = (actual, expected, what) =>
  assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} is not ${expected}`);

// Where a canvas point at offset p from the canvas centre shows on screen.
const onScreen = (cam, centre, p) => ({ x: centre.x + cam.x + cam.scale * p.x, y: centre.y + cam.y + cam.scale * p.y });
// The canvas point under a screen point.
const under = (cam, centre, s) => ({ x: (s.x - centre.x - cam.x) / cam.scale, y: (s.y - centre.y - cam.y) / cam.scale });

test('a move puts the content under `from` under `to`', () => {
  const centre = { x: 500, y: 300 };
  const cases = [
    ['zoom in about the centre', { scale: 1, x: 0, y: 0 }, 2, centre, centre],
    ['zoom in about a corner', { scale: 1, x: 0, y: 0 }, 2, { x: 150, y: 90 }, { x: 150, y: 90 }],
    ['pan while zoomed', { scale: 3, x: 40, y: -25 }, 1, { x: 420, y: 310 }, { x: 300, y: 350 }],
    ['pinch that pans and zooms', { scale: 2, x: -60, y: 10 }, 1.5, { x: 620, y: 200 }, { x: 560, y: 260 }],
    ['zoom out', { scale: 4, x: 100, y: 50 }, 0.5, { x: 700, y: 420 }, { x: 700, y: 420 }],
  ];
  for (const [what, cam, ratio, from, to] of cases) {
    const content = under(cam, centre, from);
    const next = moveCamera(cam, ratio, from, to, centre);
    close(next.scale, cam.scale * ratio, `${what}: scale`);
    const landed = onScreen(next, centre, content);
    close(landed.x, to.x, `${what}: x`);
    close(landed.y, to.y, `${what}: y`);
  }
  // Zooming about the centre keeps the canvas centred.
  assert.deepEqual(moveCamera({ scale: 1, x: 0, y: 0 }, 2, centre, centre, centre), { scale: 2, x: 0, y: 0 });
});

test('the scale stays within 1 and 8; the buttons step by 1.25 and 0.8', () => {
  const centre = { x: 0, y: 0 };
  const zoom = (scale, ratio) => moveCamera({ scale, x: 0, y: 0 }, ratio, centre, centre, centre).scale;
  assert.equal(zoom(1, zoomOutRatio), 1);
  assert.equal(zoom(1, 0.01), 1);
  assert.equal(zoom(7.5, zoomInRatio), 8);
  assert.equal(zoom(8, 100), 8);

  let scale = 1;
  const shown = [];
  for (let press = 0; press < 12; press++) {
    scale = zoom(scale, zoomInRatio);
    shown.push(readout(scale));
  }
  assert.deepEqual(shown.slice(0, 3), ['125%', '156%', '195%']);
  assert.equal(shown.indexOf('800%'), 9);
  assert.deepEqual(new Set(shown.slice(9)), new Set(['800%']));
});

test('a zoomed canvas moves at most half its extra size each way; at 100 % not at all', () => {
  const canvas = { width: 800, height: 450 };
  const view = { width: 800, height: 450 };
  const cases = [
    ['at rest', { scale: 1, x: 120, y: -80 }, { x: 0, y: 0 }],
    ['200 %, far right and up', { scale: 2, x: 5000, y: -5000 }, { x: 400, y: -225 }],
    ['200 %, far left and down', { scale: 2, x: -401, y: 226 }, { x: -400, y: 225 }],
    ['200 %, inside the limits', { scale: 2, x: 150, y: -100 }, { x: 150, y: -100 }],
    ['800 %', { scale: 8, x: -9999, y: 9999 }, { x: -2800, y: 1575 }],
  ];
  for (const [what, cam, expected] of cases) {
    const limited = clampCamera(cam, canvas, view);
    assert.deepEqual(limited, { scale: cam.scale, ...expected }, what);
  }
  // A canvas narrower than its view is held in place until it outgrows it.
  assert.deepEqual(clampCamera({ scale: 1.5, x: 300, y: 0 }, { width: 400, height: 225 }, { width: 800, height: 225 }), { scale: 1.5, x: 0, y: 0 });

  // A drag at 100 % comes back to rest.
  const centre = { x: 400, y: 225 };
  const dragged = moveCamera({ scale: 1, x: 0, y: 0 }, 1, { x: 100, y: 100 }, { x: 300, y: 250 }, centre);
  assert.deepEqual(clampCamera(dragged, canvas, view), { scale: 1, x: 0, y: 0 });
});

test('two pointers measure their midpoint and distance; a pinch step zooms by their ratio', () => {
  assert.deepEqual(measure([{ x: 10, y: 20 }]), { x: 10, y: 20, d: 0 });
  assert.deepEqual(measure([{ x: 0, y: 0 }, { x: 30, y: 40 }]), { x: 15, y: 20, d: 50 });

  const cases = [
    ['fingers apart', 100, 150, 1.5],
    ['fingers together', 200, 50, 0.25],
    ['one pointer', 0, 0, 1],
    ['fingers on one spot', 1, 40, 1],
    ['a finger lifted', 100, 0, 1],
  ];
  for (const [what, before, after, ratio] of cases) assert.equal(pinchRatio({ d: before }, { d: after }), ratio, what);
});

test('a wheel event zooms about the pointer or pans sideways, in its own units', () => {
  const at = { clientX: 300, clientY: 200 };
  const wheel = (fields) => wheelMove({ deltaX: 0, deltaY: 0, deltaMode: 0, shiftKey: false, ...at, ...fields }, 500);
  const pointer = { x: 300, y: 200 };
  const zooms = [
    ['pixels down zoom out', { deltaY: 100 }, Math.exp(-0.35)],
    ['pixels up zoom in', { deltaY: -100 }, Math.exp(0.35)],
    ['lines count 16 px', { deltaY: -3, deltaMode: 1 }, Math.exp(48 * 0.0035)],
    ['a page is the view height, clamped', { deltaY: 1, deltaMode: 2 }, Math.exp(-240 * 0.0035)],
    ['a big flick is clamped', { deltaY: -5000 }, Math.exp(240 * 0.0035)],
    ['Ctrl (a trackpad pinch) still zooms', { deltaY: 20, ctrlKey: true }, Math.exp(-20 * 0.0035)],
  ];
  for (const [what, fields, ratio] of zooms) {
    const step = wheel(fields);
    close(step.ratio, ratio, what);
    assert.deepEqual([step.from, step.to], [pointer, pointer], what);
  }
  close(wheel({ deltaY: 5000 }).ratio, 1 / 2.316366977, 'one event zooms at most ~2.32×');

  const pans = [
    ['Shift turns the vertical delta sideways', { deltaY: 30, shiftKey: true }, 270],
    ['Shift with a horizontal delta uses it', { deltaX: -10, deltaY: 30, shiftKey: true }, 310],
    ['a mostly sideways wheel pans', { deltaX: 40, deltaY: 10 }, 260],
    ['sideways lines count 16 px', { deltaX: -2, deltaY: 1, deltaMode: 1 }, 332],
  ];
  for (const [what, fields, x] of pans) {
    const step = wheel(fields);
    assert.deepEqual(step, { ratio: 1, from: pointer, to: { x, y: 200 } }, what);
  }
});

test('the film strip takes a plain wheel sideways and leaves the rest to the browser', () => {
  const cases = [
    ['pixels', { deltaX: 0, deltaY: 53 }, 53],
    ['lines count 16 px', { deltaX: 0, deltaY: -3, deltaMode: 1 }, -48],
    ['Ctrl zooms the page', { deltaX: 0, deltaY: 53, ctrlKey: true }, 0],
    ['Cmd zooms the page', { deltaX: 0, deltaY: 53, metaKey: true }, 0],
    ['a sideways wheel scrolls by itself', { deltaX: 40, deltaY: 10 }, 0],
  ];
  for (const [what, fields, distance] of cases) {
    assert.equal(filmScroll({ deltaMode: 0, ctrlKey: false, metaKey: false, ...fields }), distance, what);
  }
});

// The storyboard camera's arithmetic: the zoom limits (a fitted map below the
// zoom steps' floor survives pans but not zoom steps), the fitted scale, the
// stage size of a scaled graph, and the scroll that keeps a map point under a
// window point while zooming or panning.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  clampBoardScale, fitScale, stageSize, graphPoint, anchoredScroll, canZoomIn, canZoomOut,
  boardStep, minBoardScale, maxBoardScale,
} from '../../studio/src/story/board-math.js';

test('zoom steps stay within 0.125 and 2.5; at a fitted scale below 0.125 dragging keeps the scale while any zoom step clamps', () => {
  const cases = [
    // [what, requested, current, fitting, expected]
    ['a step inside the range', 1.25, 1, false, 1.25],
    ['a step above the top', 3.05, 2.44, false, 2.5],
    ['a step below the floor', 0.107, 0.134, false, 0.125],
    ['a fit below the floor', 0.07, 1, true, 0.07],
    ['a fit below the fit floor', 0.01, 1, true, 0.03],
    ['a fit never above the top', 4, 1, true, 2.5],
    ['a pan at a fitted scale', 0.07, 0.07, false, 0.07],
    ['a pan at the fit floor', 0.03, 0.03, false, 0.03],
    ['zooming in from a fitted scale', 0.07 * boardStep, 0.07, false, 0.125],
    ['zooming out from a fitted scale', 0.07 / boardStep, 0.07, false, 0.125],
    ['a wheel nudge from a fitted scale', 0.0701, 0.07, false, 0.125],
  ];
  for (const [what, requested, current, fitting, expected] of cases) {
    assert.equal(clampBoardScale(requested, current, fitting), expected, what);
  }
});

test('the zoom buttons reach both limits in whole steps and are disabled there', () => {
  // Presses a button until it is disabled: how many presses, and where it stopped.
  const pressAll = (ratio, enabled) => {
    let scale = 1;
    let presses = 0;
    while (enabled(scale) && presses < 50) {
      scale = clampBoardScale(scale * ratio, scale);
      presses++;
    }
    return { presses, scale };
  };
  // 1.25, 1.56, 1.95, 2.44, then 3.05 clamped.
  assert.deepEqual(pressAll(boardStep, canZoomIn), { presses: 5, scale: maxBoardScale });
  // 0.8 ... 0.134 after nine presses, then 0.107 clamped.
  assert.deepEqual(pressAll(1 / boardStep, canZoomOut), { presses: 10, scale: minBoardScale });
  // A fitted map below the floor cannot be zoomed out any further.
  assert.equal(canZoomOut(0.07), false);
  assert.equal(canZoomIn(0.07), true);
});

test('the fitted scale leaves 8 px of room, is set by the tighter side, and never enlarges', () => {
  const cases = [
    ['wide graph', { width: 1208, height: 608 }, { width: 2400, height: 500 }, 0.5],
    ['tall graph', { width: 1208, height: 608 }, { width: 500, height: 1200 }, 0.5],
    ['far too large', { width: 408, height: 308 }, { width: 16000, height: 600 }, 0.025],
    ['small graph', { width: 1208, height: 608 }, { width: 300, height: 200 }, 1],
  ];
  for (const [what, viewport, graph, expected] of cases) assert.equal(fitScale(viewport, graph), expected, what);
  // Far too large to fit: the camera holds it at the fit floor.
  assert.equal(clampBoardScale(fitScale({ width: 408, height: 308 }, { width: 16000, height: 600 }), 1, true), 0.03);
});

test('the stage covers the scaled graph in whole pixels', () => {
  assert.deepEqual(stageSize({ width: 1346, height: 620 }, 1), { width: 1346, height: 620 });
  assert.deepEqual(stageSize({ width: 1346, height: 620 }, 0.5), { width: 673, height: 310 });
  assert.deepEqual(stageSize({ width: 1345, height: 621 }, 0.5), { width: 673, height: 311 });
  // 1000 × 0.85 is a hair off 850 in binary; that hair is no extra pixel.
  assert.deepEqual(stageSize({ width: 1000, height: 100 }, 0.85), { width: 850, height: 85 });
  assert.deepEqual(stageSize({ width: 206, height: 90 }, 1.25 ** 3), { width: 403, height: 176 });
});

test('after a zoom or pan, the map point under the gesture start lies under its end', () => {
  // Where the graph's corner sits in the window at a scroll, with the viewport's
  // content starting at (view.x, view.y).
  const view = { x: 20, y: 130 };
  const cornerAt = (scroll) => ({ x: view.x - scroll.left, y: view.y - scroll.top });
  const cases = [
    // [what, scroll, old scale, new scale, from, to]
    ['zoom in about the centre', { left: 0, top: 0 }, 1, 1.25, { x: 640, y: 420 }, { x: 640, y: 420 }],
    ['zoom out about a corner', { left: 300, top: 120 }, 2, 1.6, { x: 40, y: 150 }, { x: 40, y: 150 }],
    ['pan', { left: 300, top: 120 }, 0.5, 0.5, { x: 500, y: 400 }, { x: 380, y: 460 }],
    ['pinch that zooms and moves', { left: 80, top: 10 }, 1, 1.3, { x: 600, y: 300 }, { x: 620, y: 280 }],
  ];
  for (const [what, scroll, before, after, from, to] of cases) {
    const p = graphPoint(from, cornerAt(scroll), before);
    const next = anchoredScroll(scroll, cornerAt(scroll), p, after, to);
    const corner = cornerAt(next);
    assert.ok(Math.abs(corner.x + p.x * after - to.x) < 1e-9, `${what}: x`);
    assert.ok(Math.abs(corner.y + p.y * after - to.y) < 1e-9, `${what}: y`);
  }
  // A pan by 120 px to the left scrolls 120 px further right.
  const corner = cornerAt({ left: 300, top: 120 });
  const p = graphPoint({ x: 500, y: 400 }, corner, 0.5);
  assert.deepEqual(anchoredScroll({ left: 300, top: 120 }, corner, p, 0.5, { x: 380, y: 400 }), { left: 420, top: 120 });
});

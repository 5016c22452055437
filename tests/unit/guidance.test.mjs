// Where a tour's card goes beside its control, and the guides' names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cardPlace, guideOf, tours } from '../../studio/src/guidance/steps.js';

const view = { width: 1000, height: 800 };
const box = (top, height = 40, left = 100) => ({ top, bottom: top + height, left });

test('the card goes below its control, else above, else at the edge of the half the control is in', () => {
  const card = { width: 330, height: 200 };
  const cases = [
    ['room below', box(100), card, { top: 148, left: 100 }],
    ['near the bottom: above', box(700), card, { top: 492, left: 100 }],
    ['taller than both sides, control high: bottom edge', box(150, 500), { width: 330, height: 600 }, { top: 190, left: 100 }],
    ['taller than both sides, control low: top edge', box(500, 290), { width: 330, height: 600 }, { top: 10, left: 100 }],
    ['taller than the window: kept 8 px from the top', box(100, 600), { width: 330, height: 900 }, { top: 8, left: 100 }],
    ['near the right edge: pulled in', box(100, 40, 900), card, { top: 148, left: 662 }],
    ['off the left edge: pulled in', box(100, 40, -50), card, { top: 148, left: 8 }],
  ];
  for (const [what, target, size, expected] of cases) assert.deepEqual(cardPlace(target, size, view), expected, what);
});

test('each subject has a simple and an advanced guide with a tour of that name', () => {
  for (const subject of ['writing', 'animation']) {
    for (const level of ['simple', 'advanced']) assert.ok(tours[guideOf(subject, level)], `${subject} ${level}`);
  }
  assert.equal(guideOf('writing', 'advanced'), 'writingAdvanced');
  assert.equal(guideOf('animation', 'anything else'), 'animationSimple');
  const counts = Object.fromEntries(Object.entries(tours).map(([name, steps]) => [name, steps.length]));
  assert.deepEqual(counts, { home: 5, writingSimple: 4, writingAdvanced: 5, animationSimple: 4, animationAdvanced: 5, map: 3, settings: 4, writing: 10, drawing: 11, project: 3 });
});

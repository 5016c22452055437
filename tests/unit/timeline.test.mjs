// The film's wall-clock timeline: frame starts from each frame's own time, the
// position from a driven clock, loop time and loop number, and the frame shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { timing, position, loopOf, frameAt, untilNext, episodeDuration } from '../../studio/src/motion/timeline.js';

const frames = (n) => Array.from({ length: n }, () => []);
// Three pictures of 100, 250 and 50 ms under original timing; the fourth has no time of its own.
const mixed = {
  fps: 4,
  originalTiming: true,
  frames: frames(4),
  frameMedia: [{ ms: 100 }, { ms: 250 }, { ms: 50 }, null],
};
const plain = { fps: 4, frames: frames(3) };

test('frame starts follow each frame\'s own time, or the scene\'s rate without one', () => {
  assert.deepEqual(timing(mixed), { starts: [0, 100, 350, 400], total: 650 });
  assert.deepEqual(timing(plain), { starts: [0, 250, 500], total: 750 });
  assert.deepEqual(timing({ ...mixed, originalTiming: false }).starts, [0, 250, 500, 750]);
});

test('the frame shown comes from the time passed, across loops', () => {
  const { starts, total } = timing(mixed);
  const cases = [
    // [position ms, frame, loop time, loop]
    [0, 0, 0, 0],
    [99.9, 0, 99.9, 0],
    [100, 1, 100, 0],
    [399, 2, 399, 0],
    [649, 3, 649, 0],
    [650, 0, 0, 1],
    [650 * 3 + 360, 2, 360, 3],
    [-40, 0, 0, 0],
  ];
  for (const [p, frame, t, loop] of cases) {
    const at = loopOf(p, total);
    assert.deepEqual([frameAt(starts, at.t), Math.round(at.t * 10) / 10, at.loop], [frame, t, loop], `at ${p} ms`);
  }
});

test('the clock stands still while paused or scrubbing, and runs from base otherwise', () => {
  const clock = { running: true, scrubbing: false, base: 300, since: 1000 };
  assert.equal(position(clock, 1450), 750);
  assert.equal(position({ ...clock, running: false }, 5000), 300);
  assert.equal(position({ ...clock, scrubbing: true }, 5000), 300);
  // Seeking by the scrubber is a new base: frame 2 of the mixed scene starts at 350.
  const { starts, total } = timing(mixed);
  const seeked = { ...clock, base: starts[2], since: 2000 };
  assert.equal(frameAt(starts, loopOf(position(seeked, 2000), total).t), 2);
  assert.equal(frameAt(starts, loopOf(position(seeked, 2060), total).t), 3);
});

test('the next redraw waits exactly until the next frame starts, at least 10 ms', () => {
  const { starts, total } = timing(mixed);
  assert.equal(untilNext(starts, total, 0, 30), 70);
  assert.equal(untilNext(starts, total, 3, 600), 50);
  assert.equal(untilNext(starts, total, 1, 349), 10);
});

test('an episode\'s running time is rounded up to whole seconds', () => {
  const cases = [
    [{ fps: 2, frames: frames(9) }, '0:05'],
    [{ fps: 12, frames: frames(12) }, '0:01'],
    [{ fps: 8, frames: frames(8 * 750) }, '12:30'],
    [mixed, '0:01'],
  ];
  for (const [scene, text] of cases) assert.equal(episodeDuration(scene), text);
});

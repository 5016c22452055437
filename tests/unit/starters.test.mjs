// The starter works' drawn data: the sparkle and the frames of "First Light".
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { glint } from '../../studio/src/starters/glint.js';
import { lanternFrame, signalFrame, shootingStar } from '../../studio/src/starters/animation.js';

const close = (actual, expected, what) => {
  assert.equal(actual.length, expected.length, what);
  actual.forEach((v, i) => assert.ok(Math.abs(v - expected[i]) < 1e-9, `${what}: ${actual} vs ${expected}`));
};

test('glint is one closed brush stroke through the nine sparkle points', () => {
  const s = glint(100, 50, 10);
  assert.deepEqual({ ...s, points: undefined }, { tool: 'brush', color: '#fff4c9', size: 2.4, points: undefined });
  assert.deepEqual(s.points, [
    [100, 40], [102, 48], [107, 50], [102, 51], [100, 60], [98, 51], [93, 50], [98, 48], [100, 40],
  ]);
});

describe('lanterns at dawn', () => {
  test('frames before the first lantern is lit are empty', () => {
    assert.deepEqual(lanternFrame(0), []);
    assert.deepEqual(lanternFrame(1), []);
  });

  test('the first lantern rises as body, flame and tail from the bottom of the sky', () => {
    // Frame 2 is t = 0.25 s: lantern 0 is just born (age 0) and nothing else is out.
    const [body, flame, tail, ...rest] = lanternFrame(2);
    assert.deepEqual(rest, []);
    assert.deepEqual(body, {
      tool: 'brush', color: '#ffd99a', size: 4,
      points: [[122, 527], [138, 527], [135.2, 543], [124.8, 543], [122, 527]],
    });
    assert.deepEqual([flame.color, flame.size, flame.points], ['#fff3b3', 4, [[130, 540.2], [130, 536]]]);
    assert.deepEqual([tail.color, tail.size, tail.points], ['#dfae7c', 2, [[130, 543], [130, 552]]]);
  });

  test('a lantern moves with its age and goes out after 7.1 s', () => {
    // Frame 16 is t = 2 s: lantern 0 is 1.75 s old, lantern 1 is 0.76 s old.
    const at16 = lanternFrame(16);
    assert.equal(at16.length, 6);
    const age = 1.75;
    const x = 130 + 9 * age + 13 * Math.sin(age);
    const y = 535 - age * 66;
    close(at16[0].points[0], [x - 8, y - 8], 'lantern 0 body');
    assert.equal(at16[3].color, '#f6b28c', 'lantern 1 has the second colour');
    // Frame 59 is t = 7.375 s: lantern 0 (age 7.125) is gone, lantern 1 (age 6.135) is first.
    const at59 = lanternFrame(59);
    assert.equal(at59[0].color, '#f6b28c');
    assert.equal(lanternFrame(58)[0].color, '#ffd99a', 'age 7.0 still shows');
  });

  test('stars come out one by one after 3.7 s', () => {
    const sparkles = (i) => lanternFrame(i).filter((s) => s.color === '#fff4c9');
    assert.equal(sparkles(29).length, 0); // t = 3.625
    assert.equal(sparkles(30).length, 1); // t = 3.75
    assert.equal(sparkles(41).length, 8); // t = 5.125, the last star is due at 5.22
    assert.equal(sparkles(42).length, 9);
    const [first] = sparkles(30);
    close(first.points[0], [128, 112 - (2.8 + Math.sin(0.1))], 'first star top');
  });

  test('the shooting star crosses in frames 80 to 108 only, starting at (50, 55)', () => {
    const streak = (i) => lanternFrame(i).find((s) => s.color === '#ffdd99');
    const frames = Array.from({ length: 128 }, (_, i) => i).filter((i) => streak(i));
    assert.deepEqual([frames[0], frames.at(-1), frames.length], [80, 108, 29]);
    assert.deepEqual(streak(80).points, [[-35, 40], [50, 55]]);
    assert.equal(streak(80).size, 2.5);
    // Its head carries a sparkle of radius 7.
    assert.deepEqual(lanternFrame(80).at(-1).points[0], [50, 48]);
  });
});

test('the morning signal is seven birds whose wings beat', () => {
  const birds = signalFrame(0);
  assert.equal(birds.length, 7);
  assert.ok(birds.every((b) => b.color === '#48405e' && b.size === 3 && b.points.length === 3));
  close(birds[0].points.flat(), [-62, 212, -50, 208, -38, 212], 'bird 0 at frame 0');
  // Bird 1 at frame 100 would be past the right edge: it wraps to the left.
  assert.equal(signalFrame(100)[1].points[1][0], ((800 + 142) % 1060) - 50);
  assert.equal(signalFrame(60)[0].points[1][0], 430);
});

test('First Light is a two-episode series of 128 and 80 frames at 8 fps', () => {
  const film = shootingStar();
  assert.equal(film.mode, 'animation');
  assert.equal(film.videoFormat, 'series');
  assert.deepEqual(
    film.scenes.map((s) => [s.name, s.frames.length, s.fps, s.bg, s.look]),
    [['Lanterns at dawn', 128, 8, 'sample', 2], ['The morning signal', 80, 8, 'sample', 1]],
  );
  assert.deepEqual(film.scenes[0].frames[80], lanternFrame(80));
});

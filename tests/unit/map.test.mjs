// The story map's column layout, in the editor and as the storyboard plays it.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mapColumns } from '../../studio/src/story/map.js';

// A story from a compact outline: "A>B,C" is scene A with choices to B and C;
// "E!" marks an ending. A choice to "-" has no destination.
function story(...outline) {
  const scenes = outline.map((line) => {
    const [head, to = ''] = line.split('>');
    return {
      id: head.replace('!', ''),
      name: head,
      ending: head.endsWith('!'),
      choices: to ? to.split(',').map((t) => ({ text: 'go ' + t, to: t === '-' ? '' : t })) : [],
    };
  });
  return { mode: 'story', scenes };
}
const ids = (columns) => columns.map((column) => column.map((s) => s.id));
const scene = (p, id) => p.scenes.find((s) => s.id === id);

describe('mapColumns in the editor', () => {
  const cases = [
    ['an unconnected scene starts a run after the start scene\'s run', ['S>B', 'B', 'C>D', 'D'], [['S'], ['B'], ['C'], ['D']]],
    ['a cycle places each scene once', ['A>B', 'B>A,C', 'C>A'], [['A'], ['B'], ['C']]],
    ['a scene with two parents sits in the column of the first found', ['A>C,B', 'B>D', 'C>D', 'D'], [['A'], ['C', 'B'], ['D']]],
    ['the shortest distance wins over a longer earlier path', ['A>B,D', 'B>C', 'C>D', 'D'], [['A'], ['B', 'D'], ['C']]],
    ['a choice to its own scene adds nothing', ['A>A,B', 'B>B'], [['A'], ['B']]],
    ['choices without a destination or to a missing scene are skipped', ['A>-,ghost,B', 'B'], [['A'], ['B']]],
    ['a scene leading back into placed scenes makes a run of its own', ['A>B', 'B', 'X>A,B'], [['A'], ['B'], ['X']]],
    ['an ending\'s choices are followed in the editor', ['A>E', 'E!>F', 'F'], [['A'], ['E'], ['F']]],
    ['runs are not merged by depth', ['A>B', 'B>C', 'C', 'X>Y', 'Y'], [['A'], ['B'], ['C'], ['X'], ['Y']]],
  ];
  for (const [name, outline, expected] of cases) {
    test(name, () => assert.deepEqual(ids(mapColumns(story(...outline))), expected));
  }

  test('every scene of the work is shown exactly once', () => {
    const p = story('A>C', 'B>A,C,D', 'C>B', 'D>D', 'E>A');
    const shown = mapColumns(p).flat();
    assert.equal(shown.length, p.scenes.length);
    assert.deepEqual(new Set(shown), new Set(p.scenes));
  });

  test('a duplicated scene id resolves to the first scene with it', () => {
    const p = story('A>X', 'X', 'X');
    const [first, second] = p.scenes.slice(1);
    const columns = mapColumns(p);
    assert.equal(columns[1][0], first);
    assert.deepEqual(columns.slice(2), [[second]]);
  });
});

describe('mapColumns for a player', () => {
  const cases = [
    ['shows only what the start scene reaches', ['S>B', 'B', 'C>D', 'D'], null, [['S'], ['B']]],
    ['adds a run from the scene on show when the start does not reach it', ['S>B', 'B', 'C>D', 'D'], 'C', [['S'], ['B'], ['C'], ['D']]],
    ['adds nothing for a scene on show that the start reaches', ['S>B', 'B>C', 'C'], 'C', [['S'], ['B'], ['C']]],
    ['adds nothing when the start scene is on show', ['S>B', 'B', 'C'], 'S', [['S'], ['B']]],
    ['follows no choice out of an ending', ['S>E', 'E!>F', 'F'], null, [['S'], ['E']]],
    ['follows no choice out of an ending on show', ['S', 'E!>F', 'F'], 'E', [['S'], ['E']]],
    ['places the start scene once when choices lead back to it', ['S>B', 'B>S,S'], null, [['S'], ['B']]],
  ];
  for (const [name, outline, current, expected] of cases) {
    test(name, () => {
      const p = story(...outline);
      assert.deepEqual(ids(mapColumns(p, true, current && scene(p, current))), expected);
    });
  }
});

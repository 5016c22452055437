// The story checker: one small story per finding, memories along routes, and
// the starter story, which has none.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { checkStory, describeFinding } from '../../studio/src/story/checker.js';
import { sample } from '../../studio/src/starters/stories.js';

// A story from a compact outline: "A>B,C" is scene A with choices to B and C;
// "E!" marks an ending; a choice to "-" has no destination, "B+key" records the
// memory key when taken and "B?key" is offered only with it.
function story(...outline) {
  const scenes = outline.map((line) => {
    const [head, out = ''] = line.split('>');
    const choices = out ? out.split(',').map((part) => {
      const [, to, mark, memory] = part.match(/^([^+?]*)([+?]?)(.*)$/);
      const choice = { text: 'go ' + to, to: to === '-' ? '' : to };
      if (mark === '+') choice.remember = memory;
      if (mark === '?') choice.requires = memory;
      return choice;
    }) : [];
    return { id: head.replace('!', ''), name: head.replace('!', ''), ending: head.endsWith('!'), choices };
  });
  return { format: 'ovalune', version: 1, mode: 'story', title: 'T', scenes };
}

// Each finding as kind:scene[:choice text].
const found = (p) => checkStory(p).map((f) => [f.kind, f.scene.id, f.choice?.text].filter(Boolean).join(':'));

describe('checkStory finds', () => {
  const cases = [
    ['nothing in a story whose every route ends', ['S>A,B', 'A>E', 'B>E', 'E!'], []],
    ['a scene no route reaches', ['S>E', 'E!', 'X>E'], ['unreachable:X']],
    ['a scene reached only through an ending', ['S>E', 'E!>X', 'X>E'], ['unreachable:X']],
    ['a scene that is not an ending and leads nowhere', ['S>A,E', 'A', 'E!'], ['dead-end:A']],
    ['a choice without a destination, and its scene a dead end when it has no other', ['S>-,E', 'E!'], ['no-destination:S:go -']],
    ['a choice to a scene that no longer exists', ['S>gone,E', 'E!'], ['no-destination:S:go gone']],
    ['a memory no choice records', ['S>E,F?key', 'E!', 'F!'], ['missing-memory:S:go F', 'lost-ending:F']],
    ['a memory recorded only on another branch, and the ending behind it', ['S>A+key,B', 'A>E', 'B>E,F?key', 'E!', 'F!'],
      ['missing-memory:B:go F', 'lost-ending:F']],
    ['an ending no route reaches', ['S>E', 'E!', 'F!'], ['lost-ending:F']],
  ];
  for (const [name, outline, expected] of cases) {
    test(name, () => assert.deepEqual(found(story(...outline)), expected));
  }
});

describe('memories along routes', () => {
  test('a memory recorded earlier on the route opens the gate, in any letter case', () => {
    assert.deepEqual(found(story('S>A+Found the Radio', 'A>E,F?found the radio', 'E!', 'F!')), []);
  });

  test('a gate that opens only after another gate is followed to the end', () => {
    assert.deepEqual(found(story('S>A+one', 'A>B?one', 'B>C+two', 'C>E?two', 'E!')), []);
  });

  test('a memory recorded after the gate does not open it', () => {
    assert.deepEqual(found(story('S>A?late,B', 'A>E', 'B>C+late', 'C>E', 'E!')),
      ['unreachable:A', 'missing-memory:S:go A']);
  });
});

test('the starter story has nothing to look at, also with a memory on one branch', () => {
  const work = sample();
  assert.deepEqual(checkStory(work), []);
  const [first, tickets, shelf] = work.scenes;
  first.choices[0].remember = 'Warm ticket';
  tickets.choices[0].requires = 'warm TICKET';
  assert.deepEqual(checkStory(work), []);
  shelf.choices[0].requires = 'warm ticket';
  assert.deepEqual(found(work), ['missing-memory:last-train-3:Follow the moth with the bell']);
});

test('each finding reads as one sentence naming its scene', () => {
  const lines = checkStory(story('S>-,F?key', 'X>S', 'F!', 'G!')).map(describeFinding);
  assert.deepEqual(lines, [
    '“X”: no route from the first scene reaches it.',
    '“go -” in “S” has no destination.',
    '“go F” in “S” needs “key”, which no choice on a route to it records.',
    'Ending “F”: no route reaches it.',
    'Ending “G”: no route reaches it.',
  ]);
});

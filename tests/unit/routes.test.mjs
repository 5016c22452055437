// Routes through a story: choice identities, the memories a route carries and
// what they unlock, a saved route read back after edits, and the reader's name.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { standIns } from './stand-ins.mjs';
import { routeKey, routeMemories, availableChoices, trimPlace, storyKeyFor } from '../../studio/src/story/routes.js';

// A story from a compact outline: "a>b:Go,c:Run" is scene a with choices to b and c.
function story(...outline) {
  const scenes = outline.map((line) => {
    const [id, out = ''] = line.split('>');
    const choices = out ? out.split(',').map((c) => {
      const [to, text = 'Go'] = c.split(':');
      return { text, to };
    }) : [];
    return { id, name: id.toUpperCase(), choices };
  });
  return { scenes };
}

test('route keys tell choices apart by scene, destination, text and repeat', () => {
  const s = {
    id: 'a',
    choices: [
      { text: 'Go', to: 'b' },
      { text: 'Go', to: 'c' },
      { text: 'Go', to: 'b' },
      { text: 'Run', to: 'b' },
      { text: '', to: '' },
    ],
  };
  assert.deepEqual(s.choices.map((c) => routeKey(s, c)), [
    '["a","b","Go",0]',
    '["a","c","Go",0]',
    '["a","b","Go",1]',
    '["a","b","Run",0]',
    '["a","","",0]',
  ]);
});

describe('memories', () => {
  const gate = { id: 'a', choices: [{ text: 'Open', to: 'b', remember: 'Found the Radio' }, { text: 'Wait', to: 'c' }] };
  const door = {
    id: 'b',
    choices: [
      { text: 'Free', to: 'x', requires: '' },
      { text: 'Tune in', to: 'y', requires: 'found the RADIO' },
      { text: 'Key', to: 'z', requires: 'found the key' },
    ],
  };
  const offered = (trail, routes) => availableChoices(door, routeMemories(trail, routes)).map((c) => c.text);

  test('a taken choice unlocks its memory without regard to letter case', () => {
    assert.deepEqual(offered([gate], [routeKey(gate, gate.choices[0])]), ['Free', 'Tune in']);
  });
  test('another route, or none, unlocks only the ungated choices', () => {
    assert.deepEqual(offered([gate], [routeKey(gate, gate.choices[1])]), ['Free']);
    assert.deepEqual(offered([], []), ['Free']);
  });
  test('a route key no longer matching any choice carries no memory', () => {
    assert.deepEqual(offered([gate], ['["a","b","Opened",0]']), ['Free']);
  });
});

describe('a saved reading place read back', () => {
  // a -> b -> c -> d, the reader at d.
  const saved = (work, extra = {}) => {
    const [a, b, c] = work.scenes;
    return {
      scene: 'd',
      trail: ['a', 'b', 'c'],
      routes: [routeKey(a, a.choices[0]), routeKey(b, b.choices[0]), routeKey(c, c.choices[0])],
      offset: 120,
      ...extra,
    };
  };
  const ids = (place) => place && { scene: place.scene.id, trail: place.trail.map((s) => s.id), routes: place.routes.length, offset: place.offset };

  const cases = [
    ['an unchanged work keeps the whole route', (w) => w, { scene: 'd', trail: ['a', 'b', 'c'], routes: 3, offset: 120 }],
    ['a removed middle scene keeps only the scenes after it', (w) => { w.scenes.splice(1, 1); return w; }, { scene: 'd', trail: ['c'], routes: 1, offset: 120 }],
    ['a changed text of the last choice keeps no trail', (w) => { w.scenes[2].choices[0].text = 'Run'; return w; }, { scene: 'd', trail: [], routes: 0, offset: 120 }],
    ['a retargeted first choice keeps the rest', (w) => { w.scenes[0].choices[0].to = 'd'; return w; }, { scene: 'd', trail: ['b', 'c'], routes: 2, offset: 120 }],
    ['a removed saved scene gives nothing', (w) => { w.scenes.pop(); return w; }, null],
  ];
  for (const [name, edit, expected] of cases) {
    test(name, () => {
      const before = story('a>b', 'b>c', 'c>d', 'd');
      const place = saved(before);
      assert.deepEqual(ids(trimPlace(edit(before), place)), expected);
    });
  }

  test('malformed values give nothing, a bad offset reads as 0', () => {
    const work = story('a>b', 'b>c', 'c>d', 'd');
    for (const bad of [null, 'd', { scene: 'd' }, { scene: 'd', trail: 'a', routes: [] }, { scene: 'd', trail: [], routes: {} }]) {
      assert.equal(trimPlace(work, bad), null);
    }
    for (const offset of ['12', -40, Number.NaN, undefined]) {
      assert.equal(trimPlace(work, { scene: 'd', trail: [], routes: [], offset }).offset, 0);
    }
  });
});

test('story keys: the starter first, library records by identity, then registered works', () => {
  const starterStory = story('a');
  const mine = story('a');
  const copy = structuredClone(mine);
  const shelf = story('a');
  const known = { starterStory, library: [{ id: 'r1', data: mine }], publicKeys: new Map([[shelf, 'starter/rooftop']]) };
  assert.equal(storyKeyFor(starterStory, known), 'starter/last-train');
  assert.equal(storyKeyFor(mine, known), 'draft/r1');
  assert.equal(storyKeyFor(copy, known), undefined);
  assert.equal(storyKeyFor(shelf, known), 'starter/rooftop');
});

// reading.js draws the page; the modules it reaches for a document and storage
// are replaced by stand-ins around an in-memory local storage.
const stand_ins = {
  '/shell/dom.js': 'export const $ = () => null, el = () => null, btn = () => null, field = () => null;',
  '/shell/hooks.js': 'export const onLeave = () => {};',
  '/shell/notices.js': 'export const toast = () => {};',
  '/shell/storage.js': 'export const store = globalThis.readerSeen.store; export const ownerKey = () => globalThis.readerSeen.owner;',
  './script.js': 'export const displayDialogue = () => {};',
  '/desk/paint.js': 'export const hasFramePictures = () => false;',
  './keys.js': 'export const storyKey = () => undefined;',
};
standIns('/studio/src/story/reading.js', stand_ins);

describe('the reader name', async () => {
  const local = new Map();
  globalThis.localStorage = { getItem: (k) => (local.has(k) ? local.get(k) : null), setItem: (k, v) => local.set(k, String(v)) };
  globalThis.readerSeen = { owner: 'device', store: { profile: { name: 'Ovalune artist' } } };
  const { readerText } = await import('../../studio/src/story/reading.js');
  const setName = (owner, name) => local.set(`ovalune.reading-name.${owner}`, JSON.stringify(name));

  test('a stored name replaces every placeholder literally', () => {
    setName('device', 'Ana $& $1 $$');
    assert.equal(readerText('Hi [name]! [name]?'), 'Hi Ana $& $1 $$! Ana $& $1 $$?');
  });
  test('without a name the device reader is "Reader"; a signed-in reader gets the profile name', () => {
    setName('device', '');
    assert.equal(readerText('[name]'), 'Reader');
    globalThis.readerSeen.owner = 'account:x';
    assert.equal(readerText('[name]'), 'Ovalune artist');
    setName('account:x', 'Kai');
    assert.equal(readerText('[name]'), 'Kai');
  });
});

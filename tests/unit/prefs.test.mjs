// Preferences: merging the stored object over the defaults, and applying it.
import { test } from 'node:test';
import assert from 'node:assert/strict';

function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
    map,
  };
}

// The live object is loaded when the module is evaluated, so the stored value must exist first.
globalThis.localStorage = memoryStorage({ 'ovalune.prefs': JSON.stringify({ theme: 'dusk', laterKey: { kept: true } }) });
const { prefs, loadPrefs, setPrefs, reducedMotion, prefDefaults } = await import('../../studio/src/shell/prefs.js');

function fakeBody() {
  const marks = new Map();
  return {
    marks,
    setAttribute: (name, value) => marks.set(name, value),
    style: { setProperty: (name, value) => marks.set(name, value) },
  };
}

test('defaults cover the eleven keys a fresh studio always has', () => {
  assert.deepEqual(Object.keys(loadPrefs({})).sort(), [
    'accent', 'animationLevel', 'font', 'motion', 'nav', 'navFinish', 'navLabels',
    'navMatchTheme', 'navTransparency', 'theme', 'writingLevel',
  ]);
  assert.equal(loadPrefs({}).navTransparency, 28);
  assert.equal(loadPrefs({}).navLabels, true);
});

test('stored values lay over the defaults', () => {
  const cases = [
    { name: 'only a theme', stored: { theme: 'dusk' }, want: { ...prefDefaults, theme: 'dusk' } },
    { name: 'unknown key kept', stored: { laterKey: 3 }, want: { ...prefDefaults, laterKey: 3 } },
    { name: 'read-aloud without narrator', stored: { readAloud: true }, want: { ...prefDefaults, readAloud: true, narrator: 'auto' } },
    { name: 'read-aloud with empty narrator', stored: { readAloud: true, narrator: '' }, want: { ...prefDefaults, readAloud: true, narrator: 'auto' } },
    { name: 'read-aloud off', stored: { readAloud: false }, want: { ...prefDefaults, readAloud: false } },
    { name: 'chosen narrator stays', stored: { readAloud: true, narrator: 'eleven/george' }, want: { ...prefDefaults, readAloud: true, narrator: 'eleven/george' } },
    { name: 'not an object', stored: 'dusk', want: { ...prefDefaults } },
    { name: 'a list', stored: ['dusk'], want: { ...prefDefaults } },
    { name: 'missing', stored: undefined, want: { ...prefDefaults, theme: 'dusk', laterKey: { kept: true } } },
  ];
  for (const { name, stored, want } of cases) assert.deepEqual(loadPrefs(stored), want, name);
});

test('the page load read the stored preferences', () => {
  assert.equal(prefs.theme, 'dusk');
  assert.equal(prefs.nav, 'bottom');
});

test('a stored value that does not parse counts as nothing stored', () => {
  globalThis.localStorage = memoryStorage({ 'ovalune.prefs': '{"theme":' });
  assert.deepEqual(loadPrefs(), { ...prefDefaults });
});

test('setPrefs stores the object and sets every body mark', () => {
  const storage = memoryStorage();
  globalThis.localStorage = storage;
  const body = fakeBody();
  globalThis.document = { body };
  const cases = [
    { transparency: 45, opacity: '0.55' },
    { transparency: 0, opacity: '1' },
    { transparency: 28, opacity: '0.72' },
  ];
  for (const { transparency, opacity } of cases) {
    prefs.navTransparency = transparency;
    setPrefs();
    assert.equal(body.marks.get('--dock-opacity'), opacity, `transparency ${transparency}`);
  }
  prefs.navMatchTheme = false;
  prefs.navLabels = true;
  prefs.accent = 'mint';
  setPrefs();
  assert.deepEqual(Object.fromEntries(body.marks), {
    'data-nav': 'bottom',
    'data-nav-labels': 'true',
    'data-nav-finish': 'glass',
    'data-nav-match': 'false',
    '--dock-opacity': '0.72',
    'data-accent': 'mint',
    'data-motion': 'system',
    'data-theme': 'dusk',
    'data-font': 'default',
  });
  const saved = JSON.parse(storage.map.get('ovalune.prefs'));
  assert.deepEqual(saved.laterKey, { kept: true }, 'a key this studio does not know survives');
  assert.equal(saved.accent, 'mint');
});

test('setPrefs lets a storage failure through before touching the page', () => {
  globalThis.localStorage = { ...memoryStorage(), setItem() { throw new Error('quota'); } };
  const body = fakeBody();
  globalThis.document = { body };
  assert.throws(() => setPrefs(), /quota/);
  assert.equal(body.marks.size, 0);
});

test('reduced motion comes from the preference or the system', () => {
  const cases = [
    { motion: 'reduced', system: false, want: true },
    { motion: 'system', system: true, want: true },
    { motion: 'system', system: false, want: false },
    { motion: 'system', system: undefined, want: false },
  ];
  for (const { motion, system, want } of cases) {
    prefs.motion = motion;
    globalThis.matchMedia = system === undefined ? undefined
      : (query) => ({ matches: system && query === '(prefers-reduced-motion: reduce)' });
    assert.equal(reducedMotion(), want, `${motion}, system ${system}`);
  }
  delete globalThis.matchMedia;
});

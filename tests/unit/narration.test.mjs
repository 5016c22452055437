// Narration's pure logic: cutting lines into chunks, joining a scene's chunks
// into cloud requests, ranking device voices and choosing one for a style.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chunkText, sceneChunks, batchChunks } from '../../studio/src/sound/chunks.js';
import {
  rankVoices, chooseDeviceVoice, browserEntry, hostEntry, elevenVoices, styleForCloud,
} from '../../studio/src/sound/voices.js';

const codePoints = (text) => Array.from(text).length;

test('a line is cut at sentence marks, else at its last space within 180 code points, else hard', () => {
  const words = Array.from({ length: 100 }, (_, i) => `w${String(i).padStart(2, '0')}`).join(' ');
  const sentence = `${words.slice(0, 399)}.`;
  assert.equal(sentence.length, 400);
  const cut = chunkText(sentence);
  assert.ok(cut.length >= 3, `${cut.length} chunks`);
  assert.equal(cut.join(' '), sentence, 'nothing lost, every cut at a space');
  for (const chunk of cut) assert.ok(codePoints(chunk) <= 180, chunk);
  for (const chunk of cut.slice(0, -1)) assert.ok(sentence.includes(`${chunk} `), `${chunk} ends at a space`);

  for (const [run, unit] of [['x'.repeat(400), 1], ['🚂'.repeat(400), 2]]) {
    const pieces = chunkText(run);
    assert.deepEqual(pieces.map(codePoints), [180, 180, 40], `run of ${run[0]}`);
    assert.deepEqual(pieces.map((p) => p.length), [180 * unit, 180 * unit, 40 * unit]);
  }
});

test('sentence marks, quotes and line breaks end chunks; marks alone say nothing', () => {
  const cases = [
    ['"Run!" she said. "Now?"', ['"Run!"', 'she said.', '"Now?"']],
    ['Wait... what?! Fine.', ['Wait...', 'what?!', 'Fine.']],
    ['列車が来た。乗ろう！本当？', ['列車が来た。', '乗ろう！', '本当？']],
    ['First line\nsecond line', ['First line', 'second line']],
    ['No mark at the end', ['No mark at the end']],
    ['  ...  \n\n  !?  ', []],
    ['(It rained.) Then it stopped.', ['(It rained.)', 'Then it stopped.']],
  ];
  for (const [text, want] of cases) assert.deepEqual(chunkText(text), want, JSON.stringify(text));
});

const george = 'eleven/george';
const sarah = 'eleven/sarah';
const roger = 'eleven/roger';

test('a scene reads its passage and script lines, each member in their voice, joined per voice', () => {
  const source = {
    characters: [
      { id: 'mei', name: 'Mei', voice: sarah, portrait: '' },
      { id: 'ori', name: 'Ori', voice: roger, portrait: '' },
      { id: 'kit', name: 'Kit', portrait: '' },
    ],
  };
  const scene = {
    speaker: '',
    dialogue: 'The platform is empty. Rain taps the roof.',
    lines: [
      { speaker: 'mei', text: '  Hello, [name]!  ' },
      { speaker: 'mei', text: 'Are you coming?' },
      { text: '   ' },
      { speaker: 'kit', text: 'Kit has no voice.' },
      { speaker: 'ori', text: 'Wait for me.' },
      { speaker: 'gone', text: 'Nobody is here.' },
    ],
  };
  const chunks = sceneChunks(source, scene, (text) => text.split('[name]').join('Ada'));
  assert.deepEqual(chunks, [
    { text: 'The platform is empty.' },
    { text: 'Rain taps the roof.' },
    { text: 'Mei.', voice: sarah },
    { text: 'Hello, Ada!', voice: sarah },
    { text: 'Mei.', voice: sarah },
    { text: 'Are you coming?', voice: sarah },
    { text: 'Kit.' },
    { text: 'Kit has no voice.' },
    { text: 'Ori.', voice: roger },
    { text: 'Wait for me.', voice: roger },
    { text: 'Nobody is here.' },
  ]);
  assert.deepEqual(batchChunks(chunks, george), [
    { voice: george, text: 'The platform is empty. Rain taps the roof.' },
    { voice: sarah, text: 'Mei. Hello, Ada! Mei. Are you coming?' },
    { voice: george, text: 'Kit. Kit has no voice.' },
    { voice: roger, text: 'Ori. Wait for me.' },
    { voice: george, text: 'Nobody is here.' },
  ]);
  assert.deepEqual(sceneChunks({}, { dialogue: ' \n ', lines: [{ text: '' }] }), [], 'blank scene');
});

test('batches of one voice stay within 2000 code units and never split a chunk', () => {
  // 179 units each: 11 fit in 2000 with their joining spaces (11 × 179 + 10 = 1979).
  const chunk = `${'é'.repeat(178)}.`;
  const chunks = Array.from({ length: 25 }, () => ({ text: chunk }));
  const batches = batchChunks(chunks, george);
  assert.deepEqual(batches.map((b) => b.text.length), [1979, 1979, 539]);
  assert.ok(batches.every((b) => b.voice === george && b.text.split(' ').every((part) => part === chunk)));
  // Exactly 2000 joins; one more unit does not.
  const a = { text: 'a'.repeat(1000) };
  assert.equal(batchChunks([a, { text: 'b'.repeat(999) }], george).length, 1);
  assert.equal(batchChunks([a, { text: 'b'.repeat(1000) }], george).length, 2);
  // A surrogate pair counts as two units: 1000 + 1 + 998 joins, 1000 + 1 + 1000 does not.
  assert.equal(batchChunks([a, { text: '🚂'.repeat(499) }], george).length, 1);
  assert.equal(batchChunks([a, { text: '🚂'.repeat(500) }], george).length, 2);
});

const voice = (name, lang, local = true, quality = 300, primary = false) => ({ id: `uri:${name}`, name, lang, local, primary, quality });

test('device voices rank by language, on-device, quality and default, then by name', () => {
  const list = [
    voice('Zed', 'fr-FR', true, 400, true),
    voice('Bea', 'en-GB'),
    voice('Amy', 'en-GB'),
    voice('Cal', 'en-US', false, 400),
    voice('Dot', 'en-US'),
    voice('Eve', 'en_us', true, 300, true),
    voice('Fay', 'en-US', true, 400),
  ];
  assert.deepEqual(rankVoices(list, 'en-US').map((v) => v.name), ['Fay', 'Eve', 'Dot', 'Amy', 'Bea', 'Cal', 'Zed']);
  assert.deepEqual(rankVoices(list, 'fr').map((v) => v.name).slice(0, 1), ['Zed']);
  assert.deepEqual(rankVoices([voice('Dot', 'en'), voice('Ann', 'de')], '').map((v) => v.name), ['Dot', 'Ann'], 'no language reads as en');

  const entry = browserEntry({ voiceURI: '', name: 'Ava (Enhanced)', lang: 'en-US', localService: true, default: false });
  assert.deepEqual({ ...entry, voice: undefined }, { id: 'Ava (Enhanced)', name: 'Ava (Enhanced)', lang: 'en-US', local: true, primary: false, quality: 400, voice: undefined });
  assert.equal(browserEntry({ voiceURI: 'urn:plain', name: 'Plain', lang: 'en' }).quality, 300);
  assert.deepEqual(hostEntry({ id: 'h1', name: 'Host', lang: 'en-US', local: true, primary: true, quality: 350 }),
    { id: 'h1', name: 'Host', lang: 'en-US', local: true, primary: true, quality: 350 });
  for (const bad of [null, {}, { id: '' }, { id: 3 }]) assert.equal(hostEntry(bad), null, JSON.stringify(bad));
});

test('a style picks among the best on-device voices by its rank; other narrators read in the Automatic style', () => {
  const one = rankVoices([voice('Solo', 'en-US')], 'en-US');
  const styles = ['lark', 'rowan', 'mira'].map((id) => chooseDeviceVoice(id, one));
  assert.ok(styles.every((s) => s.selected?.name === 'Solo'), 'one voice serves every style');
  assert.deepEqual(styles.map((s) => [s.rate, s.pitch]), [[1.03, 1.08], [0.93, 0.94], [0.89, 1.02]]);

  const several = rankVoices([
    voice('Ann', 'en-US', true, 400),
    voice('Ben', 'en-GB', true, 400),
    voice('Cy', 'en-US', true, 300),
    voice('Dee', 'de-DE', true, 400),
    voice('Eli', 'en-US', false, 400),
  ], 'en-US');
  // Candidates: Ann and Ben (English, on device, quality 400), in rank order.
  assert.deepEqual(['lark', 'rowan', 'mira'].map((id) => chooseDeviceVoice(id, several).selected.name), ['Ben', 'Ann', 'Ann']);
  assert.equal(chooseDeviceVoice('lark', rankVoices([voice('Web', 'en-US', false)], 'en-US')).selected, null, 'no on-device voice');

  const gone = chooseDeviceVoice('device/uri:Gone', several);
  assert.deepEqual([gone.id, gone.rate, gone.pitch, gone.selected], ['auto', 1, 1, null]);
  assert.equal(chooseDeviceVoice('device/uri:Cy', several).selected.name, 'Cy');
  for (const id of ['auto', george, undefined]) assert.equal(chooseDeviceVoice(id, several).selected, null, String(id));

  // With a device narrator, Charlie reads in the Automatic style and Lily in Mira's.
  assert.equal(elevenVoices.length, 7);
  assert.deepEqual([styleForCloud('eleven/charlie'), styleForCloud('eleven/lily'), styleForCloud('unknown')], ['auto', 'mira', 'auto']);
});

// The work document: validation, frame timing, export names, ids and new scenes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  uid, blankScene, valid, validCast, validFrameMedia, validSoundtrack,
  frameDelay, exportFileName, copyDocument,
} from '../../studio/src/document/project.js';
import { elevenVoices, elevenVoiceIds } from '../../studio/src/document/voices.js';
import { compactFrame } from '../../studio/src/document/points.js';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const MP3 = 'data:audio/mpeg;base64,SUQzBAAAAAAAI1RTU0UAAAAPAAADTGF2ZjU4Ljc2LjEwMAAAAAAAAAAAAAAA//tQ==';
const ASTRAL = '𝒜'; // a letter outside the Basic Multilingual Plane: two UTF-16 units

// One small document that uses every kind of field once.
function fixture() {
  return {
    format: 'ovalune',
    version: 1,
    mode: 'story',
    title: 'Night Train',
    characters: [{ id: 'mei', name: 'Mei', voice: 'eleven/sarah', portrait: '' }],
    scenes: [
      {
        id: 'start', name: 'Platform', dialogue: 'The last train.', speaker: 'mei', ending: false,
        choices: [{ text: 'Board', to: 'end', remember: 'ticket' }, { text: 'Wait', to: '' }],
        paper: '#fff9ef', bg: PNG, look: 0, fps: 4,
        frames: [[{ tool: 'brush', color: '#1a2B3c', size: 4, points: [[1, 2], [-3.5, 600]], layer: 'ink' }], []],
        lines: [{ text: 'Hello.', speaker: 'mei' }, { text: 'Rain.' }],
        frameMedia: [{ src: PNG, ms: 120 }, null],
        originalTiming: true,
        soundtrack: { name: 'rain.mp3', volume: 0.8, src: MP3 },
      },
      {
        id: 'end', name: 'Window seat', dialogue: '', ending: true, choices: [],
        paper: '#FFFFFF', bg: 'sample', look: 2, fps: 12, frames: [[]],
      },
    ],
  };
}

const start = (p) => p.scenes[0];
const stroke = (p) => p.scenes[0].frames[0][0];
const choice = (p) => p.scenes[0].choices[0];
const member = (p) => p.characters[0];

// Soundtrack sources right at and just over the size limit.
const TRACK_MAX = 11_184_876;
const trackOfLength = (n) => 'data:audio/mpeg;base64,' + 'A'.repeat(n - 'data:audio/mpeg;base64,'.length - 1) + '=';

// [what changes, change, accepted]
const cases = [
  ['nothing', () => {}, true],

  ['format of another program', (p) => { p.format = 'other'; }, false],
  ['format missing', (p) => { delete p.format; }, false],
  ['version as the text "1"', (p) => { p.version = '1'; }, false],
  ['version 2', (p) => { p.version = 2; }, false],
  ['mode missing', (p) => { delete p.mode; }, true],
  ['mode of any value', (p) => { p.mode = 'poem'; }, true],
  ['videoFormat single', (p) => { p.videoFormat = 'single'; }, true],
  ['videoFormat series', (p) => { p.videoFormat = 'series'; }, true],
  ['videoFormat film', (p) => { p.videoFormat = 'film'; }, false],
  ['videoFormat null', (p) => { p.videoFormat = null; }, false],
  ['title empty', (p) => { p.title = ''; }, true],
  ['title a number', (p) => { p.title = 7; }, false],
  ['title missing', (p) => { delete p.title; }, false],
  ['scenes empty', (p) => { p.scenes = []; }, false],
  ['scenes an object', (p) => { p.scenes = { 0: start(p) }; }, false],
  ['scenes missing', (p) => { delete p.scenes; }, false],
  ['a null scene', (p) => { p.scenes.push(null); }, false],
  ['a string scene', (p) => { p.scenes[1] = 'end'; }, false],
  ['unknown fields everywhere', (p) => {
    p.extra = { keep: true }; start(p).tag = 1; choice(p).weight = 2; stroke(p).pressure = [1];
    member(p).colour = 'red'; start(p).soundtrack.loop = true; start(p).frameMedia[0].crop = 0;
  }, true],

  ['characters missing', (p) => { delete p.characters; start(p).speaker = ''; delete start(p).lines; }, true],
  ['characters empty while a speaker names a member', (p) => { p.characters = []; }, false],
  ['characters an object', (p) => { p.characters = { mei: member(p) }; }, false],
  ['characters null', (p) => { p.characters = null; }, false],
  ['a null character', (p) => { p.characters.push(null); }, false],
  ['character id empty', (p) => { member(p).id = ''; }, false],
  ['character id a number', (p) => { member(p).id = 7; }, false],
  ['two characters with one id', (p) => { p.characters.push({ ...member(p), name: 'Ori' }); }, false],
  ['character name blank', (p) => { member(p).name = ' \t '; }, false],
  ['character name of 48 units', (p) => { member(p).name = 'm'.repeat(48); }, true],
  ['character name of 49 units', (p) => { member(p).name = 'm'.repeat(49); }, false],
  ['character name of 24 astral letters', (p) => { member(p).name = ASTRAL.repeat(24); }, true],
  ['character name of 24 astral letters and one more', (p) => { member(p).name = ASTRAL.repeat(24) + 'm'; }, false],
  ['character voice empty', (p) => { member(p).voice = ''; }, false],
  ['character voice missing', (p) => { delete member(p).voice; }, true],
  ['character voice unknown', (p) => { member(p).voice = 'eleven/bob'; }, false],
  ['character voice without its prefix', (p) => { member(p).voice = 'lily'; }, false],
  ['character portrait missing', (p) => { delete member(p).portrait; }, false],
  ['character portrait a picture', (p) => { member(p).portrait = PNG; }, true],
  ['character portrait with "=" inside the base64', (p) => { member(p).portrait = 'data:image/png;base64,iVBO=Rw0K'; }, false],
  ['character portrait of type gif', (p) => { member(p).portrait = 'data:image/gif;base64,R0lGOD=='; }, false],
  ['character portrait without base64 text', (p) => { member(p).portrait = 'data:image/png;base64,'; }, false],
  ['scene speaker not in the cast', (p) => { start(p).speaker = 'ori'; }, false],
  ['scene speaker null', (p) => { start(p).speaker = null; }, false],
  ['second scene without speaker field', (p) => { delete p.scenes[1].speaker; }, true],
  ['line speaker not in the cast', (p) => { start(p).lines[1].speaker = 'ori'; }, false],
  ['line speaker empty', (p) => { start(p).lines[0].speaker = ''; }, true],
  ['line text missing', (p) => { delete start(p).lines[0].text; }, false],
  ['lines a string', (p) => { start(p).lines = 'Hello.'; }, false],
  ['a null line', (p) => { start(p).lines.push(null); }, false],

  ['two scenes with one id', (p) => { p.scenes.push({ ...p.scenes[1], name: 'Copy' }); }, false],
  ['scene id empty', (p) => { start(p).id = ''; choice(p).to = ''; }, false],
  ['scene id missing', (p) => { delete p.scenes[1].id; }, false],
  ['scene name a number', (p) => { start(p).name = 1; }, false],
  ['scene dialogue null', (p) => { start(p).dialogue = null; }, false],
  ['ending as text', (p) => { start(p).ending = 'false'; }, false],
  ['paper of three digits', (p) => { start(p).paper = '#fff'; }, false],
  ['paper not hexadecimal', (p) => { start(p).paper = '#ggffee'; }, false],
  ['paper in mixed case', (p) => { start(p).paper = '#FfF9eF'; }, true],
  ['look 1', (p) => { start(p).look = 1; }, true],
  ['look 3', (p) => { start(p).look = 3; }, false],
  ['look as text', (p) => { start(p).look = '0'; }, false],
  ['fps 2', (p) => { start(p).fps = 2; }, true],
  ['fps 5', (p) => { start(p).fps = 5; }, false],
  ['fps as text', (p) => { start(p).fps = '4'; }, false],
  ['bg empty', (p) => { start(p).bg = ''; }, true],
  ['bg "Sample" in another case', (p) => { start(p).bg = 'Sample'; }, false],
  ['bg with "=" inside the base64', (p) => { start(p).bg = 'data:image/jpeg;base64,/9j/=4AA=QSk'; }, true],
  ['bg of type gif', (p) => { start(p).bg = 'data:image/gif;base64,R0lGODlh'; }, false],
  ['bg without base64 text', (p) => { start(p).bg = 'data:image/png;base64,'; }, false],
  ['bg with a line break after the data', (p) => { start(p).bg = PNG + '\n'; }, false],
  ['bg missing', (p) => { delete start(p).bg; }, false],

  ['choices missing', (p) => { delete p.scenes[1].choices; }, false],
  ['a null choice', (p) => { start(p).choices.push(null); }, false],
  ['choice text a number', (p) => { choice(p).text = 1; }, false],
  ['choice to a missing scene', (p) => { choice(p).to = 'nowhere'; }, false],
  ['choice to missing', (p) => { delete choice(p).to; }, false],
  ['remember of 80 units', (p) => { choice(p).remember = 'r'.repeat(80); }, true],
  ['remember of 81 units', (p) => { choice(p).remember = 'r'.repeat(81); }, false],
  ['remember of 40 astral letters (80 units)', (p) => { choice(p).remember = ASTRAL.repeat(40); }, true],
  ['remember of 40 astral letters and one more', (p) => { choice(p).remember = ASTRAL.repeat(40) + 'r'; }, false],
  ['requires of 80 units', (p) => { choice(p).requires = 'q'.repeat(80); }, true],
  ['requires of 81 units', (p) => { choice(p).requires = 'q'.repeat(81); }, false],
  ['remember null', (p) => { choice(p).remember = null; }, false],

  ['frames empty', (p) => { p.scenes[1].frames = []; }, false],
  ['frames missing', (p) => { delete p.scenes[1].frames; }, false],
  ['a frame that is not an array', (p) => { p.scenes[1].frames = ['x']; }, false],
  ['a null stroke', (p) => { start(p).frames[1].push(null); }, false],
  ['stroke tool eraser', (p) => { stroke(p).tool = 'eraser'; }, true],
  ['stroke tool pen', (p) => { stroke(p).tool = 'pen'; }, false],
  ['stroke colour by name', (p) => { stroke(p).color = 'red'; }, false],
  ['stroke size 0', (p) => { stroke(p).size = 0; }, false],
  ['stroke size 48', (p) => { stroke(p).size = 48; }, true],
  ['stroke size 48.5', (p) => { stroke(p).size = 48.5; }, false],
  ['stroke size as text', (p) => { stroke(p).size = '4'; }, false],
  ['stroke size infinite', (p) => { stroke(p).size = Infinity; }, false],
  ['stroke without points', (p) => { stroke(p).points = []; }, true],
  ['a point of three numbers', (p) => { stroke(p).points[0] = [1, 2, 3]; }, false],
  ['a point of one number', (p) => { stroke(p).points[0] = [1]; }, false],
  ['a point with a text coordinate', (p) => { stroke(p).points[0] = [1, '2']; }, false],
  ['a point with NaN', (p) => { stroke(p).points[0] = [1, NaN]; }, false],
  ['compact points, as storage gives a frame back', (p) => { compactFrame(p.scenes[0].frames[0]); }, true],
  ['a compact point with NaN', (p) => { compactFrame(p.scenes[0].frames[0]); stroke(p).points.data[1] = NaN; }, false],
  ['compact points missing a number', (p) => { compactFrame(p.scenes[0].frames[0]); stroke(p).points.length = 3; }, false],
  ['stroke layer of any value', (p) => { stroke(p).layer = 42; }, true],
  ['hideSketch and originalTiming of any value', (p) => { start(p).hideSketch = 'yes'; start(p).originalTiming = 3; }, true],

  ['frameMedia missing', (p) => { delete start(p).frameMedia; }, true],
  ['frameMedia shorter than frames', (p) => { start(p).frameMedia.pop(); }, false],
  ['frameMedia longer than frames', (p) => { start(p).frameMedia.push(null); }, false],
  ['frameMedia null', (p) => { start(p).frameMedia = null; }, false],
  ['a frame picture shown 0 ms', (p) => { start(p).frameMedia[0].ms = 0; }, false],
  ['a frame picture shown one day', (p) => { start(p).frameMedia[0].ms = 86_400_000; }, true],
  ['a frame picture shown one day and 1 ms', (p) => { start(p).frameMedia[0].ms = 86_400_001; }, false],
  ['a frame picture time as text', (p) => { start(p).frameMedia[0].ms = '120'; }, false],
  ['a frame picture with "=" inside the base64', (p) => { start(p).frameMedia[0].src = 'data:image/webp;base64,UklG=RkA='; }, true],
  ['a frame picture of type gif', (p) => { start(p).frameMedia[0].src = 'data:image/gif;base64,R0lGODlh'; }, false],
  ['a frame picture entry as text', (p) => { start(p).frameMedia[1] = PNG; }, false],

  ['soundtrack missing', (p) => { delete start(p).soundtrack; }, true],
  ['soundtrack null', (p) => { start(p).soundtrack = null; }, false],
  ['soundtrack name missing', (p) => { delete start(p).soundtrack.name; }, false],
  ['soundtrack volume 0', (p) => { start(p).soundtrack.volume = 0; }, true],
  ['soundtrack volume 1', (p) => { start(p).soundtrack.volume = 1; }, true],
  ['soundtrack volume above 1', (p) => { start(p).soundtrack.volume = 1.01; }, false],
  ['soundtrack volume below 0', (p) => { start(p).soundtrack.volume = -0.1; }, false],
  ['soundtrack volume as text', (p) => { start(p).soundtrack.volume = '0.5'; }, false],
  ['soundtrack with "=" inside the base64', (p) => { start(p).soundtrack.src = 'data:audio/mpeg;base64,SUQz=BAAA'; }, false],
  ['soundtrack of only "=" signs', (p) => { start(p).soundtrack.src = 'data:audio/mpeg;base64,=='; }, false],
  ['soundtrack of type flac', (p) => { start(p).soundtrack.src = 'data:audio/flac;base64,ZkxhQw=='; }, false],
  ['soundtrack of type ogg', (p) => { start(p).soundtrack.src = 'data:audio/ogg;base64,T2dnUw=='; }, true],
  ['soundtrack at the size limit', (p) => { start(p).soundtrack.src = trackOfLength(TRACK_MAX); }, true],
  ['soundtrack one character over the limit', (p) => { start(p).soundtrack.src = trackOfLength(TRACK_MAX + 1); }, false],
];

describe('valid', () => {
  for (const [what, change, accepted] of cases) {
    test(`${accepted ? 'accepts' : 'refuses'}: ${what}`, () => {
      const p = fixture();
      change(p);
      assert.equal(valid(p), accepted);
    });
  }

  test('refuses anything that is not a document object', () => {
    for (const junk of [null, undefined, 0, 1, '', 'ovalune', true, [], [fixture()], JSON.stringify(fixture())]) {
      assert.equal(valid(junk), false, String(junk));
    }
  });

  test('never throws when any value of the document is replaced by junk', () => {
    const junk = [null, undefined, 0, NaN, '', 'x', true, [], [null], {}, [[null]]];
    const paths = [];
    (function walk(v, path) {
      if (path.length) paths.push(path);
      if (v !== null && typeof v === 'object') for (const k of Object.keys(v)) walk(v[k], [...path, k]);
    })(fixture(), []);
    assert.ok(paths.length > 50);
    for (const path of paths) {
      for (const value of junk) {
        const p = fixture();
        const parent = path.slice(0, -1).reduce((o, k) => o[k], p);
        parent[path.at(-1)] = value;
        assert.equal(typeof valid(p), 'boolean', `${path.join('.')} = ${JSON.stringify(value)}`);
      }
    }
  });

  test('changes nothing in a document it refuses', () => {
    const p = fixture();
    choice(p).to = 'nowhere';
    p.scenes.push(null);
    const before = JSON.stringify(p);
    assert.equal(valid(p), false);
    assert.equal(JSON.stringify(p), before);
  });

  test('the part checks refuse junk on their own', () => {
    for (const junk of [null, 'x', 3, []]) {
      assert.equal(validCast(junk), false);
      assert.equal(validFrameMedia(junk), false);
      assert.equal(validSoundtrack(junk), false);
    }
    assert.equal(validCast({ characters: [], scenes: null }), false);
    assert.equal(validFrameMedia({ frameMedia: [null], frames: 'x' }), false);
  });

  test('every voice of the list is accepted for a character', () => {
    assert.equal(elevenVoices.length, 7);
    assert.equal(elevenVoiceIds.size, 7);
    for (const { id } of elevenVoices) {
      const p = fixture();
      member(p).voice = id;
      assert.equal(valid(p), true, id);
    }
  });
});

describe('copyDocument', () => {
  test('keeps unknown fields and shares nothing with the original', () => {
    const p = fixture();
    p.extra = { nested: [1, 2] };
    start(p).tag = 'kept';
    const copy = copyDocument(p);
    assert.deepEqual(copy, p);
    copy.extra.nested.push(3);
    stroke(copy).points.push([0, 0]);
    assert.deepEqual(p.extra.nested, [1, 2]);
    assert.equal(stroke(p).points.length, 2);
    assert.equal(valid(copy), true);
  });
});

describe('frameDelay', () => {
  const scene = (extra) => ({ fps: 4, frames: [[], [], []], ...extra });
  const media = [{ src: PNG, ms: 40 }, null, { src: PNG, ms: 0 }];
  const delays = [
    ['frame rate 4', scene(), 0, 250],
    ['frame rate 12', scene({ fps: 12 }), 1, 1000 / 12],
    ['original timing with a picture', scene({ originalTiming: true, frameMedia: media }), 0, 40],
    ['original timing on a frame without picture', scene({ originalTiming: true, frameMedia: media }), 1, 250],
    ['original timing on a picture of 0 ms', scene({ originalTiming: true, frameMedia: media }), 2, 250],
    ['pictures without original timing', scene({ originalTiming: false, frameMedia: media }), 0, 250],
    ['original timing without frame media', scene({ originalTiming: true }), 0, 250],
  ];
  for (const [what, s, i, ms] of delays) {
    test(what, () => assert.equal(frameDelay(s, i), ms));
  }
});

describe('exportFileName', () => {
  const names = [
    ['Night Train: Part 2!', 'Night Train Part 2.ovalune'],
    ['', 'Story.ovalune'],
    ['?!… ::', 'Story.ovalune'],
    ['   ', 'Story.ovalune'],
    ['  Rain  ', 'Rain.ovalune'],
    ['Train 🚂', 'Train.ovalune'],
    ['a_b-c/d\\e.f\tg', 'a_b-cdefg.ovalune'],
    ['夜行列車：第２部', '夜行列車第２部.ovalune'],
    ['Ночной поезд, часть 2', 'Ночной поезд часть 2.ovalune'],
    ['Ⅻ ٣', 'Ⅻ ٣.ovalune'],
    ['हिन्दी कहानी', 'हिन्दी कहानी.ovalune'],
    ['a'.repeat(100), 'a'.repeat(80) + '.ovalune'],
    ['a'.repeat(78) + ASTRAL + 'b', 'a'.repeat(78) + ASTRAL + '.ovalune'],
    ['a'.repeat(79) + ASTRAL + 'b', 'a'.repeat(79) + '.ovalune'],
    ['a'.repeat(79) + ' b', 'a'.repeat(79) + ' .ovalune'],
  ];
  for (const [title, name] of names) {
    test(JSON.stringify(title.length > 40 ? title.slice(0, 20) + '…' : title), () => assert.equal(exportFileName(title), name));
  }
});

describe('uid', () => {
  test('is lower-case base 36 ending in the clock, and unique over many calls', () => {
    const before = Date.now();
    const ids = Array.from({ length: 5000 }, uid);
    const after = Date.now();
    for (const id of ids) {
      assert.match(id, /^[0-9a-z]+$/);
      const clock = parseInt(id.slice(-after.toString(36).length), 36);
      assert.ok(clock >= before && clock <= after, id);
    }
    assert.equal(new Set(ids).size, ids.length);
  });
});

describe('blankScene', () => {
  test('has the defaults and passes validation inside a document', () => {
    const s = blankScene('Opening scene');
    const { id, ...rest } = s;
    assert.match(id, /^[0-9a-z]+$/);
    assert.deepEqual(rest, {
      name: 'Opening scene', dialogue: '', ending: false, choices: [],
      paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]],
    });
    const p = { format: 'ovalune', version: 1, mode: 'story', title: 'New', scenes: [s, blankScene('Second')] };
    assert.equal(valid(p), true);
    assert.equal(frameDelay(s, 0), 250);
  });

  test('makes scenes that share no parts', () => {
    const a = blankScene('A');
    const b = blankScene('B');
    a.choices.push({ text: 'New choice', to: '' });
    a.frames[0].push({ tool: 'brush', color: '#000000', size: 2, points: [] });
    assert.notEqual(a.id, b.id);
    assert.deepEqual(b.choices, []);
    assert.deepEqual(b.frames, [[]]);
  });
});

// A work packed for device storage and put together again: nothing changes on
// the way, and packing again re-serialises only the frames that changed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPacker, unpack, unpacking, firstFrame, inFirstFrame } from '../../studio/src/document/packing.js';
import { Points, compactFrame } from '../../studio/src/document/points.js';

const stroke = (x) => ({ layer: 'ink', tool: 'brush', color: '#252337', size: 6, points: [[x, 1], [x + 1, 2]] });
const picture = (n) => ({ src: `data:image/png;base64,${'A'.repeat(n)}`, ms: 80 });

function work() {
  return {
    format: 'ovalune', version: 1, mode: 'animation', title: 'Packed', videoFormat: 'series',
    characters: [{ id: 'c', name: 'Mei', portrait: '' }],
    scenes: [
      { id: 'a', name: 'One', frames: [[stroke(1), stroke(2)], []], frameMedia: [picture(4), null], paper: '#fff9ef', fps: 8 },
      { id: 'b', name: 'Two', frames: [[stroke(3)]], paper: '#000000', fps: 4, bg: `data:image/jpeg;base64,${'B'.repeat(5000)}`, extra: { 'a/b~c': 'x'.repeat(4100), kept: [1, 2] } },
    ],
  };
}

test('a packed work comes back equal, with its keys in their order', () => {
  const cases = [
    ['frames and pictures', work()],
    ['a scene whose pictures are null', { ...work(), scenes: [{ ...work().scenes[1], frameMedia: null }] }],
    ['an empty frame only', { ...work(), scenes: [{ id: 'x', name: 'X', frames: [[]] }] }],
  ];
  for (const [name, doc] of cases) {
    const back = unpack(createPacker().pack(doc));
    // Strokes come back compact; written out, they are what went in.
    assert.deepEqual(JSON.parse(JSON.stringify(back)), doc, name);
    assert.equal(JSON.stringify(back), JSON.stringify(doc), `${name}: same text`);
  }
});

test('packing again serialises only the frames that changed since', () => {
  const doc = work();
  const packer = createPacker();
  const calls = [];
  const real = JSON.stringify;
  const first = packer.pack(doc);
  JSON.stringify = (value, ...rest) => {
    if (Array.isArray(value)) calls.push(value);
    return real(value, ...rest);
  };
  try {
    const frame = doc.scenes[0].frames[0];
    assert.equal(packer.pack(doc).parts.get('scenes/0/frames/0'), first.parts.get('scenes/0/frames/0'));
    assert.deepEqual([...first.parts.keys()], [
      'scenes/0/frames/0', 'scenes/0/frames/1', 'scenes/0/frameMedia/0',
      'scenes/1/frames/0', 'scenes/1/bg', 'scenes/1/extra/a~1b~0c',
    ], 'frames, pictures and long texts are parts; short texts stay in the head');
    assert.deepEqual(calls, [], 'nothing changed, no frame serialised');

    const cases = [
      ['a stroke appended', () => frame.push(stroke(9)), 3],
      ['undone', () => frame.pop(), 2],
      ['a different stroke in its place', () => frame.push(stroke(7)), 3],
    ];
    for (const [name, change, length] of cases) {
      calls.length = 0;
      change();
      const packed = packer.pack(doc);
      assert.deepEqual(calls, [frame], `${name}: only that frame`);
      assert.equal(JSON.parse(packed.parts.get('scenes/0/frames/0')).length, length, name);
      assert.deepEqual(JSON.parse(JSON.stringify(unpack(packed))), doc, name);
    }
  } finally {
    JSON.stringify = real;
  }
});

test('frames read back keep their text, so the first save after opening is cheap', () => {
  const stored = createPacker().pack(work());
  const packer = createPacker();
  const steps = unpacking(stored, packer);
  let count = 0;
  let step;
  while (!(step = steps.next()).done) count += 1;
  assert.ok(count >= 3, 'one step per frame at least');
  const real = JSON.stringify;
  let framesSerialised = 0;
  JSON.stringify = (value, ...rest) => {
    if (Array.isArray(value)) framesSerialised += 1;
    return real(value, ...rest);
  };
  try {
    packer.pack(step.value);
  } finally {
    JSON.stringify = real;
  }
  assert.equal(framesSerialised, 0);
});

test('stored parts that do not fit together are refused', () => {
  const good = createPacker().pack(work());
  const without = (path) => new Map([...good.parts].filter(([p]) => p !== path));
  const cases = [
    ['nothing', null],
    ['no head', { ...good, head: undefined }],
    ['a frame lost', { ...good, parts: without('scenes/1/frames/0') }],
    ['a part the head has no place for', { ...good, parts: new Map([...good.parts, ['scenes/7/frames/0', '[]']]) }],
    ['a part where the head holds something else', { ...good, parts: new Map([...good.parts, ['title', '"x"']]) }],
    ['a head that is not JSON', { ...good, head: '{"scenes":' }],
  ];
  for (const [name, body] of cases) assert.throws(() => unpack(body), undefined, name);
});

test('long texts read back are packed again without serialising them', () => {
  const stored = createPacker().pack(work());
  const packer = createPacker();
  const doc = unpack(stored, packer);
  const real = JSON.stringify;
  const strings = [];
  JSON.stringify = (value, ...rest) => {
    if (typeof value === 'string') strings.push(value.length);
    return real(value, ...rest);
  };
  let again;
  try {
    again = packer.pack(doc);
  } finally {
    JSON.stringify = real;
  }
  assert.deepEqual(strings, []);
  // The very text storage gave back, so storage sees it unchanged at a glance.
  assert.equal(again.parts.get('scenes/1/bg'), [...stored.parts].find(([path]) => path === 'scenes/1/bg')[1]);
});

test('a first look needs only the parts outside the scenes and the first frame of the first scene', () => {
  const doc = work();
  doc.cover = 'c'.repeat(5000);
  doc.scenes[0].bg = `data:image/jpeg;base64,${'D'.repeat(5000)}`;
  const { head, parts } = createPacker().pack(doc);
  const needed = new Map([...parts].filter(([path]) => inFirstFrame(path)));
  assert.deepEqual([...needed.keys()].sort(), ['cover', 'scenes/0/bg', 'scenes/0/frameMedia/0', 'scenes/0/frames/0']);
  const first = JSON.parse(JSON.stringify(firstFrame({ head, parts: needed })));
  assert.deepEqual(first.scenes, [{ ...doc.scenes[0], frames: [doc.scenes[0].frames[0]], frameMedia: [doc.scenes[0].frameMedia[0]] }]);
  assert.equal(first.cover, doc.cover);
  assert.throws(() => firstFrame({ head, parts: new Map([...needed].filter(([path]) => path !== 'scenes/0/frames/0')) }), /incomplete/);
});

test('a frame read back keeps its points compact and every number exact', () => {
  const exact = [[0.1 + 0.2, -0], [1e-300, 123456.789], [959.9999999999999, 540]];
  const odd = { layer: 'ink', tool: 'brush', color: '#252337', size: 6, points: [[1, 2, 3]] };
  const doc = work();
  doc.scenes[0].frames[0] = [{ ...stroke(1), points: exact }, odd, stroke(2)];
  const back = unpack(createPacker().pack(doc));
  const [kept, left, other] = back.scenes[0].frames[0];
  assert.ok(kept.points instanceof Points && other.points instanceof Points, 'pairs of numbers are compacted');
  assert.equal(kept.points.data.buffer, other.points.data.buffer, 'one buffer per frame');
  assert.deepEqual(left.points, [[1, 2, 3]], 'what is not a pair of numbers is left for validation to judge');
  assert.equal(JSON.stringify(kept.points), JSON.stringify(exact));
  assert.deepEqual(compactFrame([]), [], 'an empty frame');
});

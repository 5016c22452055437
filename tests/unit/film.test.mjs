// What an exported GIF carries per frame: delays that keep the film's length,
// and the changed region of each frame with its unchanged pixels made clear.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gifDelays, delayPieces } from '../../studio/src/export/timing.js';
import { changedRegion } from '../../studio/src/export/regions.js';

test('GIF delays keep each frame end on its true hundredth, and long frames split', () => {
  const cases = [
    { ms: [125, 125, 125, 125], delays: [13, 12, 13, 12] },
    { ms: [125, 450, 234], delays: [13, 45, 23] },
    // Too short for browsers: lengthened, and the next frame pays it back.
    { ms: [5, 5, 100], delays: [2, 2, 7] },
  ];
  for (const { ms, delays } of cases) assert.deepEqual(gifDelays(ms), delays, ms.join(','));
  const pieces = delayPieces(65536);
  assert.equal(pieces.reduce((a, b) => a + b), 65536);
  assert.ok(pieces.every((p) => p >= 2 && p <= 65535), pieces.join(','));
});

// 4 × 3 frames as strings of colours, one character per pixel; in the region,
// a pixel's index is its colour plus 10, and '.' is clear.
const frame = (rows) => Uint32Array.from(rows.join(''), Number);
const region = (r) => r && { ...r, index: Array.from(r.index, (v) => (v === 9 ? '.' : String(v - 10))).join('') };

test('a frame carries only the rectangle that changed, clear where nothing did', () => {
  const before = ['0000', '0000', '0000'];
  const cases = [
    { after: ['0000', '0000', '0000'], want: null },
    { after: ['0000', '0100', '0000'], want: { x: 1, y: 1, width: 1, height: 1, index: '1' } },
    { after: ['2000', '0000', '0003'], want: { x: 0, y: 0, width: 4, height: 3, index: '2..........3' } },
    { after: ['0000', '0012', '0010'], want: { x: 2, y: 1, width: 2, height: 2, index: '121.' } },
  ];
  for (const { after, want } of cases) {
    const current = frame(after);
    assert.deepEqual(region(changedRegion(frame(before), current, 4, 3, 9, (p) => current[p] + 10)), want, after.join('/'));
  }
});

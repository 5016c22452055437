// Page side of bench/drawing: the studio's own desk modules, bundled and added to
// the built page, timing redraws during a stroke and the commit of a stroke on
// frames of many strokes. Every redraw is read back one pixel so its time
// includes the rasterising, not only the recording of canvas commands.
import { editor } from '../studio/src/desk/editor.js';
import { redraw, paint } from '../studio/src/desk/paint.js';
import { commit, palette } from '../studio/src/desk/draw.js';
import { store, setupStorage, uuidRecord, connectStorage } from '../studio/src/shell/storage.js';
import { storeWork } from '../studio/src/shell/saving.js';
import { blankScene, W, H } from '../studio/src/document/project.js';
import { random } from './random.mjs';

const pointsPerStroke = 30;

// Ink and sketch mixed, about one eraser in thirty, each a 30-point wander.
export function strokes(count, seed = count) {
  const rnd = random(seed);
  const lines = [];
  for (let i = 0; i < count; i++) {
    const eraser = rnd() < 0.035;
    let x = rnd() * W;
    let y = rnd() * H;
    const points = [];
    for (let p = 0; p < pointsPerStroke; p++) {
      x += (rnd() - 0.5) * 24;
      y += (rnd() - 0.5) * 24;
      points.push([Math.round(x), Math.round(y)]);
    }
    lines.push({
      layer: rnd() < 0.45 ? 'sketch' : 'ink',
      tool: eraser ? 'eraser' : 'brush',
      color: palette[Math.floor(rnd() * palette.length)],
      size: eraser ? 18 + Math.floor(rnd() * 20) : 2 + Math.floor(rnd() * 14),
      points,
    });
  }
  return lines;
}

function project(count, frames = 1) {
  const scene = blankScene('Bench');
  scene.frames = Array.from({ length: frames }, (_, i) => strokes(count, count + i));
  return { format: 'ovalune', version: 1, mode: 'story', title: `Bench ${count}`, scenes: [scene] };
}

async function open(p) {
  editor.project = p;
  editor.scene = p.scenes[0];
  editor.fi = p.scenes[0].frames.length - 1;
  editor.pen = null;
  editor.redoStack = [];
  store.currentWork = uuidRecord(p);
  await storeWork(store.currentWork);
}

const art = () => document.getElementById('art');
const flush = (canvas) => canvas.getContext('2d').getImageData(0, 0, 1, 1);

function stats(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p95: at(0.95), samples: sorted.length };
}

// A stroke in progress on each layer in turn (ink brush, sketch brush, ink eraser),
// growing by two points before each timed redraw, as a fast pointer does.
function timeStroke(draw, samples) {
  const times = [];
  const kinds = [['ink', 'brush'], ['sketch', 'brush'], ['ink', 'eraser']];
  const perStroke = Math.ceil(samples / kinds.length);
  for (const [layerName, tool] of kinds) {
    const line = { layer: layerName, tool, color: '#bc9bff', size: tool === 'eraser' ? 24 : 6, points: [[200, 200]] };
    editor.pen = { id: 1, line };
    for (let i = 0; i < perStroke && times.length < samples; i++) {
      const [x, y] = line.points[line.points.length - 1];
      line.points.push([x + 3, y + 1], [x + 6, y + (i % 7) - 3]);
      const t0 = performance.now();
      draw(line);
      flush(art());
      times.push(performance.now() - t0);
    }
  }
  editor.pen = null;
  return times;
}

function savedLocally() {
  const line = document.getElementById('saved');
  return new Promise((resolve) => {
    const check = () => {
      if (line.textContent === 'Saved locally') {
        observer.disconnect();
        resolve();
      }
    };
    const observer = new MutationObserver(check);
    observer.observe(line, { childList: true, characterData: true, subtree: true });
    check();
  });
}

async function timeCommits(runs) {
  const commitTimes = [];
  const storedTimes = [];
  for (let r = 0; r < runs; r++) {
    const line = { layer: r % 2 ? 'sketch' : 'ink', tool: 'brush', color: '#252337', size: 6, points: [] };
    for (let p = 0; p < pointsPerStroke; p++) line.points.push([100 + p * 4, 300 + (p % 5)]);
    editor.pen = { id: 7, line };
    document.getElementById('saved').textContent = '';
    const stored = savedLocally();
    const t0 = performance.now();
    commit({ pointerId: 7 });
    flush(art());
    commitTimes.push(performance.now() - t0);
    await stored;
    storedTimes.push(performance.now() - t0);
  }
  return { commit: stats(commitTimes), stored: stats(storedTimes) };
}

// The same scene with frames that are equal but not the same arrays: painting it
// takes the straightforward road, composing every stroke on each paint.
const uncached = (s) => ({ ...s, frames: s.frames.map((f) => f.slice()) });

function plainPaint(canvas) {
  const s = uncached(editor.scene);
  return (temp) => paint(canvas, s, editor.fi, 0, temp);
}

function samePixels(a, b) {
  const x = a.getContext('2d').getImageData(0, 0, W, H).data;
  const y = b.getContext('2d').getImageData(0, 0, W, H).data;
  let differing = 0;
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) differing++;
  return differing;
}

// The editor canvas against a straightforward paint, through commits, undo and
// strokes in progress on both layers (erasers included), with and without the
// onion at two strengths, a hidden sketch, another paper and changes of frame.
async function compare(count) {
  await open(project(count, 3));
  editor.fi = 1;
  const s = editor.scene;
  const reference = document.createElement('canvas');
  reference.width = W;
  reference.height = H;
  let mismatches = 0;
  const check = () => {
    const ghost = editor.onion ? Number(document.getElementById('ghostStrength').value) / 100 : 0;
    redraw();
    paint(reference, uncached(s), editor.fi, ghost, editor.pen?.line ?? null);
    if (samePixels(art(), reference)) mismatches++;
  };
  for (const onion of [false, true]) {
    editor.onion = onion;
    check();
    for (const [layerName, tool] of [['ink', 'brush'], ['sketch', 'eraser'], ['ink', 'eraser'], ['sketch', 'brush']]) {
      const line = { layer: layerName, tool, color: '#efbd7f', size: 20, points: [[300, 300]] };
      editor.pen = { id: 3, line };
      check();
      line.points.push([420, 260], [520, 330]);
      check();
      commit({ pointerId: 3 });
      check();
    }
    for (let i = 0; i < 2; i++) {
      s.frames[editor.fi].pop();
      check();
    }
  }
  s.hideSketch = true;
  check();
  editor.pen = { id: 4, line: { layer: 'sketch', tool: 'brush', color: '#252337', size: 9, points: [[10, 10], [500, 500]] } };
  check();
  editor.pen = null;
  s.hideSketch = false;
  check();
  s.paper = '#203040';
  check();
  editor.onion = true;
  const strength = document.getElementById('ghostStrength');
  const before = strength.value;
  for (const [fi, value] of [[0, '19'], [1, '19'], [2, '19'], [2, '64'], [1, '64'], [2, '64']]) {
    editor.fi = fi;
    strength.value = value;
    check();
  }
  strength.value = before;
  editor.onion = false;
  return mismatches;
}

export async function run({ sizes, samples, commits, reference }) {
  document.body.classList.remove('hub-mode');
  // Saves store the work the bench draws on, as the page's wiring does.
  connectStorage({ openWork: () => editor.project });
  await setupStorage();
  const results = [];
  for (const count of sizes) {
    await open(project(count));
    // A short stroke first, so the timed ones meet warm code and surfaces.
    timeStroke(redraw, 9);
    const row = { count, redraw: stats(timeStroke(redraw, samples)) };
    if (reference) {
      const draw = plainPaint(art());
      timeStroke(draw, 3);
      row.paint = stats(timeStroke(draw, Math.min(samples, 30)));
    }
    row.save = await timeCommits(commits);
    results.push(row);
  }
  const mismatches = reference ? await compare(300) : null;
  return { results, mismatches };
}

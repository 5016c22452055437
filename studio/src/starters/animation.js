// "First Light", the two-episode starter animation, drawn frame by frame from
// formulas. Pure data, so the frames can be checked without a page.
import { blankScene } from '../document/project.js';
import { glint } from './glint.js';

const FPS = 8;
const LANTERN_FRAMES = 128;
const SIGNAL_FRAMES = 80;
const LANTERN_COLORS = ['#ffd99a', '#f6b28c', '#ffe9b6'];

const line = (color, size, points) => ({ tool: 'brush', color, size, points });

// Lanterns drifting up, stars coming out, and one shooting star late in the episode.
export function lanternFrame(i) {
  const t = i / FPS;
  const strokes = [];
  for (let n = 0; n < 9; n++) {
    const age = t - (0.99 * n + 0.25);
    if (age < 0 || age > 7.1) continue;
    const x = 130 + ((83 * n) % 690) + 9 * age + 13 * Math.sin(age + n);
    const y = 535 - age * (66 + 7 * (n % 3));
    const w = 8 + 2 * (n % 3);
    strokes.push(
      line(LANTERN_COLORS[n % 3], 4, [
        [x - w, y - w], [x + w, y - w], [x + 0.65 * w, y + w], [x - 0.65 * w, y + w], [x - w, y - w],
      ]),
      line('#fff3b3', 4, [[x, y + 0.65 * w], [x + 2 * Math.sin(7 * age), y + 1]]),
      line('#dfae7c', 2, [[x, y + w], [x + 3 * Math.sin(3 * age), y + w + 9]]),
    );
  }
  for (let n = 0; n < 9; n++) {
    const phase = t - (0.19 * n + 3.7);
    if (phase >= 0) strokes.push(glint(128 + 79 * n, 112 + 40 * Math.sin(0.8 * n), 2.8 + Math.sin(2 * phase + n)));
  }
  if (t >= 10 && t < 13.6) {
    const a = (t - 10) / 3.6;
    const x = 50 + 900 * a;
    const y = 55 + 160 * a;
    strokes.push(line('#ffdd99', 2.5, [[x - 85, y - 15], [x, y]]), glint(x, y, 7));
  }
  return strokes;
}

// Seven birds crossing the morning sky, wings beating.
export function signalFrame(i) {
  const strokes = [];
  for (let n = 0; n < 7; n++) {
    const x = ((8 * i + 142 * n) % 1060) - 50;
    const y = 205 + 32 * Math.sin(1.8 * n + i / 17);
    const lift = 7 * Math.cos(i / 3 + n);
    strokes.push(line('#48405e', 3, [[x - 12, y + lift], [x, y + 3], [x + 12, y + lift]]));
  }
  return strokes;
}

function episode(name, look, count, frame) {
  const scene = blankScene(name);
  scene.bg = 'sample';
  scene.look = look;
  scene.fps = FPS;
  scene.frames = Array.from({ length: count }, (_, i) => frame(i));
  return scene;
}

export function shootingStar() {
  return {
    format: 'ovalune',
    version: 1,
    mode: 'animation',
    videoFormat: 'series',
    title: 'First Light',
    scenes: [
      episode('Lanterns at dawn', 2, LANTERN_FRAMES, lanternFrame),
      episode('The morning signal', 1, SIGNAL_FRAMES, signalFrame),
    ],
  };
}

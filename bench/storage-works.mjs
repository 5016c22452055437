// The works bench/storage seeds: big stories of painted backgrounds, long
// animations of many strokes, and libraries of fifty mixed or small works. Made
// in node with a seeded generator, so every run stores the same documents; the
// backgrounds are JPEGs painted by a browser canvas.
import { chromium } from 'playwright-core';
import { valid, W, H } from '../studio/src/document/project.js';
import { random } from './random.mjs';


// Noise over gradients and blobs at this quality comes to about 400 KB of data URL.
const BACKGROUND_NOISE = 90;
const BACKGROUND_QUALITY = 0.92;
const STROKES_PER_FRAME = 90;

const clamp = (v, low, high) => Math.min(high, Math.max(low, v));

// Ink strokes of 20 to 60 whole-number points wandering inside the drawing.
export function strokes(count, seed) {
  const rnd = random(seed);
  const lines = [];
  for (let i = 0; i < count; i++) {
    let x = rnd() * W;
    let y = rnd() * H;
    let heading = rnd() * Math.PI * 2;
    const points = [];
    const length = 20 + Math.floor(rnd() * 41);
    for (let p = 0; p < length; p++) {
      heading += (rnd() - 0.5) * 0.8;
      x = clamp(x + Math.cos(heading) * 7, 0, W);
      y = clamp(y + Math.sin(heading) * 7, 0, H);
      points.push([Math.round(x), Math.round(y)]);
    }
    lines.push({ layer: 'ink', tool: 'brush', color: '#252337', size: 6, points });
  }
  return lines;
}

function scene(id, name, extra = {}) {
  return { id, name, dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 8, frames: [[]], ...extra };
}

const words = ['the', 'lantern', 'river', 'quiet', 'station', 'map', 'she', 'turns', 'toward', 'light', 'and', 'waits', 'under', 'rain', 'a', 'door'];

function passage(rnd, count) {
  return Array.from({ length: count }, () => words[Math.floor(rnd() * words.length)]).join(' ') + '.';
}

// A story whose scenes each have a painted background, some text and a few
// strokes; each scene leads on to the next, the last is an ending.
export function story(title, backgrounds, seed, textScenes = 0) {
  const rnd = random(seed);
  const scenes = backgrounds.map((bg, i) => scene(`s${i + 1}`, `Scene ${i + 1}`, {
    bg,
    dialogue: passage(rnd, 120),
    frames: [strokes(12, seed * 100 + i)],
  }));
  for (let i = 0; i < textScenes; i++) {
    const n = scenes.length + 1;
    scenes.push(scene(`s${n}`, `Scene ${n}`, { dialogue: passage(rnd, 200) }));
  }
  scenes.forEach((s, i) => {
    if (i === scenes.length - 1) s.ending = true;
    else s.choices = [{ text: 'Go on', to: scenes[i + 1].id }];
  });
  return { format: 'ovalune', version: 1, mode: 'story', title, scenes };
}

// A single-video animation of `frames` frames of ink strokes.
export function animation(title, frames, seed, perFrame = STROKES_PER_FRAME) {
  const one = scene('a1', title, { frames: Array.from({ length: frames }, (_, i) => strokes(perFrame, seed * 10_000 + i)) });
  return { format: 'ovalune', version: 1, mode: 'animation', videoFormat: 'single', title, scenes: [one] };
}

// A small work: a story of two text scenes or a two-frame animation of a few strokes.
function smallWork(title, index) {
  if (index % 2) return animation(title, 2, 7000 + index, 6);
  return story(title, [], 7000 + index, 2);
}

export const sizeOf = (doc) => Buffer.byteLength(JSON.stringify(doc));
// Sizes in decimal units, small ones in kB so they do not read as nothing.
export const megabytes = (bytes) => (bytes < 1e6 ? `${Math.round(bytes / 1e3)} kB` : `${(bytes / 1e6).toFixed(1)} MB`);

// Stories of one background each and animations alternate; the animations take
// as many frames as bring the library to about `targetBytes`.
export function library(count, targetBytes, backgrounds, seed) {
  const storyCount = Math.ceil(count / 2);
  const stories = Array.from({ length: storyCount }, (_, i) => story(`Library story ${String(i + 1).padStart(2, '0')}`, [backgrounds[i]], seed + i, 1));
  const storyBytes = stories.reduce((sum, doc) => sum + sizeOf(doc), 0);
  const frameBytes = sizeOf(animation('x', 4, seed)) / 4;
  const animationCount = count - storyCount;
  const frames = Math.max(2, Math.round((targetBytes - storyBytes) / animationCount / frameBytes));
  const works = [];
  for (let i = 0; i < count; i++) {
    const n = Math.floor(i / 2);
    works.push(i % 2 === 0 ? stories[n] : animation(`Library animation ${String(n + 1).padStart(2, '0')}`, frames, seed + 500 + n));
  }
  return works;
}

export function smallLibrary(count) {
  return Array.from({ length: count }, (_, i) => smallWork(`Small work ${String(i + 1).padStart(2, '0')}`, i));
}

// Painted in a throw-away browser: gradients, blobs and noise, so JPEG keeps
// them at a realistic size. Each picture differs, so no two scenes share a decode.
export async function paintBackgrounds(count, seed) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const page = await browser.newPage();
    const urls = [];
    for (let i = 0; i < count; i++) {
      urls.push(await page.evaluate(({ seed, width, height, noise, quality }) => {
        let a = seed >>> 0;
        const rnd = () => {
          a = (a + 0x6d2b79f5) >>> 0;
          let t = a;
          t = Math.imul(t ^ (t >>> 15), t | 1);
          t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
          return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const ctx = canvas.getContext('2d');
        const sky = ctx.createLinearGradient(0, 0, width, height);
        sky.addColorStop(0, `hsl(${rnd() * 360},60%,70%)`);
        sky.addColorStop(1, `hsl(${rnd() * 360},50%,30%)`);
        ctx.fillStyle = sky;
        ctx.fillRect(0, 0, width, height);
        for (let i = 0; i < 40; i++) {
          ctx.fillStyle = `hsla(${rnd() * 360},60%,${30 + rnd() * 50}%,0.5)`;
          ctx.beginPath();
          ctx.arc(rnd() * width, rnd() * height, 20 + rnd() * 150, 0, Math.PI * 2);
          ctx.fill();
        }
        const image = ctx.getImageData(0, 0, width, height);
        for (let i = 0; i < image.data.length; i += 4) {
          const n = (rnd() - 0.5) * noise;
          image.data[i] += n;
          image.data[i + 1] += n;
          image.data[i + 2] += n;
        }
        ctx.putImageData(image, 0, 0);
        return canvas.toDataURL('image/jpeg', quality);
      }, { seed: seed + i, width: W, height: H, noise: BACKGROUND_NOISE, quality: BACKGROUND_QUALITY }));
    }
    return urls;
  } finally {
    await browser.close();
  }
}

// A generator mistake would only show as an import the page refuses.
export function checked(docs) {
  for (const doc of docs) if (!valid(doc)) throw new Error(`bench/storage made an invalid work: ${doc.title}`);
  return docs;
}

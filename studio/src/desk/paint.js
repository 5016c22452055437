// Turns a frame into pixels: strokes, the sketch and ink layers, background looks,
// frame pictures and the onion ghost; the editor canvas, frame thumbnails and the
// drawing-layer controls. Canvases are made on first use, never at import.
import { $ } from '../shell/dom.js';
import { save } from '../shell/saving.js';
import { W, H } from '../document/project.js';
import {
  sketchAlpha, isSketch, stroke, drawLayers as drawLayersWith, paintUnder, frameMediaSrc,
} from '../document/drawing.js';
import { images } from './pictures.js';
import { editor, render } from './editor.js';

const thumbWidth = 160;
const thumbHeight = 90;
const thumbQuality = 0.78;

// Frame (the strokes array, by identity) -> thumbnail data URL.
export const thumbs = new WeakMap();
// Layer that new strokes join.
export let activeLayer = 'ink';

let scratchCanvas = null;
let thumbCanvas = null;

function surface(width = W, height = H) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// One layer at a time is composed here, so opacity and erasers act on the layer whole.
export function scratch() {
  scratchCanvas ??= surface();
  return scratchCanvas;
}

// A scratch surface for each other size drawn at (thumbnails), so their
// strokes are drawn at the size shown rather than full size and scaled down.
const otherScratch = new Map();

function scratchFor(width, height) {
  if (width === W && height === H) return scratch();
  const key = `${width}x${height}`;
  if (!otherScratch.has(key)) otherScratch.set(key, surface(width, height));
  return otherScratch.get(key);
}

export function drawLayers(ctx, lines, scene, opacity = 1) {
  drawLayersWith(ctx, lines, scene, opacity, scratchFor);
}

const picture = (src) => images.get(src);

function mediaPicture(s, index) {
  const src = frameMediaSrc(s, index);
  return src ? images.get(src) : undefined;
}

// Paper, background, frame picture and onion ghost: everything beneath the frame's strokes.
function paintBeneath(ctx, s, index, ghost) {
  paintUnder(ctx, s, index, picture);
  if (ghost && index > 0) {
    const previous = mediaPicture(s, index - 1);
    if (previous) {
      ctx.globalAlpha = ghost;
      ctx.drawImage(previous, 0, 0, W, H);
      ctx.globalAlpha = 1;
    }
    const lines = s.frames[index - 1] ?? [];
    const cached = composedLayers(lines);
    if (cached) layCached(ctx, s, cached, null, ghost);
    else drawLayers(ctx, lines, s, ghost);
  }
}

export function paint(canvas, s, index, ghost = false, temp = null) {
  const ctx = canvas.getContext('2d');
  ctx.save();
  ctx.setTransform(canvas.width / W, 0, 0, canvas.height / H, 0, 0);
  paintBeneath(ctx, s, index, ghost);
  const lines = s.frames[index] ?? [];
  // The editor's frames are composed already; any other frame is composed now.
  const cached = composedLayers(lines);
  if (cached) layCached(ctx, s, cached, temp);
  else drawLayers(ctx, temp ? [...lines, temp] : lines, s, 1);
  ctx.restore();
}

// The committed strokes of the editor's current frame, and of the frame before it
// (the onion ghost), stay composed, one surface per layer, so a redraw during a
// stroke costs the same at 10,000 strokes as at none. A layer grows by the strokes
// appended since, and is composed again only when strokes were taken away (undo)
// or its frame leaves the two kept. Composing happens on the same kind of surface,
// in the same order, as on the scratch canvas, so the picture is the same pixel
// for pixel. Most recently used first.
const slots = [];
const keptFrames = 2;

function layerSurface() {
  return { canvas: surface(), frame: null, count: 0, last: null, version: 0 };
}

// Draws the layer's strokes not drawn yet, as far as `budget.points` allows
// (points of strokes drawn are taken from it); true when none are left.
function syncLayer(entry, frame, lines, budget) {
  const prefix = entry.frame === frame && entry.count <= lines.length
    && (entry.count === 0 || lines[entry.count - 1] === entry.last);
  if (prefix && entry.count === lines.length) return true;
  const ctx = entry.canvas.getContext('2d');
  if (!prefix) {
    ctx.clearRect(0, 0, W, H);
    entry.frame = frame;
    entry.count = 0;
  }
  let i = entry.count;
  for (; i < lines.length && budget.points > 0; i++) {
    stroke(ctx, lines[i]);
    budget.points -= lines[i].points?.length ?? 0;
  }
  entry.count = i;
  entry.last = lines[i - 1] ?? null;
  entry.version++;
  return i === lines.length;
}

// The composed layers of a kept frame brought up to date; with compose, the frame
// is composed in place of the least recently used one. Null for other frames.
// `points`: how much drawing this call may do; a slot left with strokes to
// draw is not `whole`, and the next call goes on from there.
function composedLayers(frame, compose = false, points = Infinity) {
  const at = slots.findIndex((kept) => kept.frame === frame);
  // A frame the canvas is still composing is drawn directly elsewhere.
  if (!compose && (at < 0 || slots[at].length === -1)) return null;
  let slot;
  if (at >= 0) slot = slots.splice(at, 1)[0];
  else if (slots.length < keptFrames) slot = { frame: null, sketch: layerSurface(), ink: layerSurface() };
  else slot = slots.pop();
  slots.unshift(slot);
  const unchanged = slot.frame === frame && slot.length === frame.length
    && slot.tail === frame[frame.length - 1];
  if (!unchanged) {
    const budget = { points };
    const whole = syncLayer(slot.sketch, frame, frame.filter(isSketch), budget)
      && syncLayer(slot.ink, frame, frame.filter((line) => !isSketch(line)), budget);
    slot.frame = frame;
    // A slot still drawing never counts as unchanged.
    slot.length = whole ? frame.length : -1;
    slot.tail = frame[frame.length - 1];
  }
  slot.whole = slot.length === frame.length;
  return slot;
}

function lay(ctx, canvas, alpha) {
  ctx.save();
  ctx.globalAlpha = alpha;
  ctx.drawImage(canvas, 0, 0);
  ctx.restore();
}

// A composed layer with the stroke in progress added, on the scratch canvas.
function withTemp(entry, temp) {
  const canvas = scratch();
  const sctx = canvas.getContext('2d');
  sctx.save();
  sctx.globalCompositeOperation = 'copy';
  sctx.drawImage(entry.canvas, 0, 0);
  sctx.restore();
  stroke(sctx, temp);
  return canvas;
}

const sketchShown = (s) => s.hideSketch !== true;

function laySketch(ctx, s, layers, temp, opacity = 1) {
  const tempSketch = Boolean(temp) && isSketch(temp);
  if (!sketchShown(s) || (!layers.sketch.count && !tempSketch)) return;
  lay(ctx, tempSketch ? withTemp(layers.sketch, temp) : layers.sketch.canvas, opacity * sketchAlpha);
}

function layInk(ctx, layers, temp, opacity = 1) {
  lay(ctx, temp && !isSketch(temp) ? withTemp(layers.ink, temp) : layers.ink.canvas, opacity);
}

function layCached(ctx, s, layers, temp, opacity = 1) {
  laySketch(ctx, s, layers, temp, opacity);
  layInk(ctx, layers, temp, opacity);
}

// What lies beneath the current frame's strokes (paper, background, frame picture,
// onion ghost), and that with the sketch layer on it, kept for the editor canvas.
const desk = { beneath: null, beneathKey: [], under: null, underKey: [], beneathVersion: 0 };

const sameKey = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

function beneathKey(s, index, ghost) {
  const key = [s, s.paper, s.bg, s.look, s.bg ? images.get(s.bg) : null, mediaPicture(s, index), ghost];
  if (ghost && index > 0) {
    const previous = s.frames[index - 1] ?? [];
    key.push(previous, previous.length, previous[previous.length - 1], mediaPicture(s, index - 1), sketchShown(s));
  }
  return key;
}

function deskBeneath(s, index, ghost) {
  const key = beneathKey(s, index, ghost);
  desk.beneath ??= surface();
  if (!sameKey(key, desk.beneathKey)) {
    const previous = ghost && index > 0 ? s.frames[index - 1] : null;
    if (previous) composedLayers(previous, true);
    const ctx = desk.beneath.getContext('2d');
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    paintBeneath(ctx, s, index, ghost);
    ctx.restore();
    desk.beneathKey = key;
    desk.beneathVersion++;
  }
  return desk.beneath;
}

function deskUnder(s, layers, beneath) {
  if (!sketchShown(s) || !layers.sketch.count) return beneath;
  const key = [desk.beneathVersion, layers.sketch.canvas, layers.sketch.version];
  desk.under ??= surface();
  if (!sameKey(key, desk.underKey)) {
    const ctx = desk.under.getContext('2d');
    ctx.drawImage(beneath, 0, 0);
    laySketch(ctx, s, layers, null);
    desk.underKey = key;
  }
  return desk.under;
}

// The onion ghost's opacity: none while the preview runs.
function ghostOpacity() {
  if (!editor.onion || editor.preview) return 0;
  return Number($('ghostStrength').value) / 100;
}

// Points of strokes composed per task when the canvas shows a frame it has not
// composed before: a dense frame then never holds the page up for long.
const COMPOSE_POINTS = 600;
let composeLater = 0;

// During a stroke this is three copies of the frame and the one stroke in progress.
export function redraw() {
  const art = $('art');
  const s = editor.scene;
  if (!art || !s) return;
  const index = editor.fi;
  const frame = s.frames[index];
  const ghost = ghostOpacity();
  const temp = editor.pen?.line ?? null;
  if (!frame) {
    paint(art, s, index, ghost, temp);
    return;
  }
  const beneath = deskBeneath(s, index, ghost);
  const layers = composedLayers(frame, true, COMPOSE_POINTS);
  // A dense frame shown for the first time is drawn over a few tasks.
  if (!layers.whole) composeLater ||= setTimeout(() => { composeLater = 0; redraw(); }, 0);
  const ctx = art.getContext('2d');
  ctx.save();
  ctx.setTransform(art.width / W, 0, 0, art.height / H, 0, 0);
  if (temp && isSketch(temp)) {
    ctx.drawImage(beneath, 0, 0);
    laySketch(ctx, s, layers, temp);
  } else {
    ctx.drawImage(deskUnder(s, layers, beneath), 0, 0);
  }
  layInk(ctx, layers, temp);
  ctx.restore();
}

// A scene's frames carry imported pictures.
export function hasFramePictures(s) {
  return Array.isArray(s.frameMedia) && s.frameMedia.some(Boolean);
}

// The first frame shows something besides the paper: a background, strokes or a picture.
export function hasStill(s) {
  return Boolean(s.bg) || s.frames[0].length > 0 || Boolean(Array.isArray(s.frameMedia) && s.frameMedia[0]);
}

export function thumb(s, i) {
  const frame = s.frames[i];
  let url = thumbs.get(frame);
  if (!url) {
    thumbCanvas ??= surface(thumbWidth, thumbHeight);
    paint(thumbCanvas, s, i);
    url = thumbCanvas.toDataURL('image/jpeg', thumbQuality);
    thumbs.set(frame, url);
  }
  return url;
}

// Thumbnails to draw after the screen shows: [img, scene, frame index]. Each
// task draws what fits in its slice, so a long film strip fills in progressively.
const waiting = [];
let drainTimer = 0;
let sliceEnd = 0;
const THUMB_SLICE = 12;

function inSlice() {
  const now = performance.now();
  if (!sliceEnd) {
    sliceEnd = now + THUMB_SLICE;
    queueMicrotask(() => { sliceEnd = 0; });
  }
  return now < sliceEnd;
}

function drainThumbs() {
  drainTimer = 0;
  while (waiting.length && inSlice()) {
    const [img, s, i] = waiting.shift();
    // A picture replaced by a newer one before its turn is not drawn.
    if (img.isConnected && s.frames[i]) img.src = thumb(s, i);
  }
  if (waiting.length) drainTimer = setTimeout(drainThumbs, 0);
}

// An image showing frame i of s: at once when its thumbnail is kept or there is
// time left in this task, else a moment later. `later`: not drawn in this task
// at all, for screens that have their own drawing to do first, as the editor
// has while a work is still opening.
export function thumbPic(s, i, cls, later = false) {
  const img = document.createElement('img');
  img.className = cls;
  img.alt = '';
  const wait = later || Boolean($('art')?.closest('[inert]'));
  if (thumbs.has(s.frames[i]) || (!wait && inSlice())) {
    img.src = thumb(s, i);
  } else {
    waiting.push([img, s, i]);
    drainTimer ||= setTimeout(drainThumbs, 0);
  }
  return img;
}

export function invalidate(s) {
  for (const frame of s.frames) thumbs.delete(frame);
}

export function selectDrawingLayer(value) {
  activeLayer = value === 'sketch' ? 'sketch' : 'ink';
  $('layerSketch').setAttribute('aria-pressed', String(activeLayer === 'sketch'));
  $('layerInk').setAttribute('aria-pressed', String(activeLayer === 'ink'));
}

function showSketch(shown) {
  const s = editor.scene;
  s.hideSketch = !shown;
  if (!shown && activeLayer === 'sketch') selectDrawingLayer('ink');
  invalidate(s);
  save();
  render();
}

export function wireLayers() {
  $('layerSketch').addEventListener('click', () => {
    selectDrawingLayer('sketch');
    if (editor.scene.hideSketch === true) {
      $('showSketch').checked = true;
      showSketch(true);
    }
  });
  $('layerInk').addEventListener('click', () => selectDrawingLayer('ink'));
  $('showSketch').addEventListener('change', (e) => showSketch(e.target.checked));
}

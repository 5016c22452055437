// Painting for the story file: paper, background look, frame picture, then the
// sketch and ink layers, as the studio paints a scene, without the editor's
// kept layers. Pictures come from the decoded-picture cache.
import { paintFrame } from '../document/drawing.js';
import { images } from '../desk/pictures.js';

const thumbWidth = 160;
const thumbHeight = 90;
const thumbQuality = 0.78;

let layerCanvas = null;
let thumbCanvas = null;
const thumbs = new WeakMap();

function surface(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// One surface for composing layers, remade when a canvas of another size is painted.
function scratchFor(width, height) {
  if (layerCanvas?.width !== width || layerCanvas?.height !== height) layerCanvas = surface(width, height);
  return layerCanvas;
}

const picture = (src) => images.get(src);

/** Paints frame `index` of scene `s` onto `canvas`, scaled to its size. */
export function paint(canvas, s, index) {
  paintFrame(canvas, s, index, picture, scratchFor);
}

/** The scene shows a picture: a background, strokes in any frame or a frame picture. */
export function hasPicture(s) {
  return Boolean(s.bg) || s.frames.some((frame) => frame.length > 0)
    || (Array.isArray(s.frameMedia) && s.frameMedia.some(Boolean));
}

/** The first frame shows something besides the paper. */
export function hasStill(s) {
  return Boolean(s.bg) || s.frames[0].length > 0 || Boolean(Array.isArray(s.frameMedia) && s.frameMedia[0]);
}

/** A small JPEG of frame `i` of `s`, made once per frame. */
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

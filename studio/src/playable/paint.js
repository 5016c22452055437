// Painting for the story file: paper, background look, frame picture, then the
// sketch and ink layers, as the studio paints a scene, without the editor's
// kept layers. Pictures come from the decoded-picture cache.
import { W, H } from '../document/project.js';
import { images } from '../desk/pictures.js';

// How a background is placed and tinted, by the scene's `look`; the studio's own values.
const looks = [
  { scale: 1, x: 0.5, tint: '' },
  { scale: 1.55, x: 0.05, tint: '#db8c5b26' },
  { scale: 1.3, x: 0.88, tint: '#241a5e59' },
];
const sketchAlpha = 0.55;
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

function stroke(ctx, line) {
  const pts = line.points;
  if (!pts?.length) return;
  ctx.save();
  ctx.globalCompositeOperation = line.tool === 'eraser' ? 'destination-out' : 'source-over';
  ctx.strokeStyle = line.color;
  ctx.fillStyle = line.color;
  ctx.lineWidth = line.size;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  if (pts.length === 1) {
    ctx.arc(pts[0][0], pts[0][1], line.size / 2, 0, Math.PI * 2);
    ctx.fill();
  } else {
    ctx.moveTo(pts[0][0], pts[0][1]);
    for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i][0], pts[i][1]);
    ctx.stroke();
  }
  ctx.restore();
}

// A layer is composed on its own surface, so its erasers cut only that layer.
function layer(ctx, lines, alpha) {
  if (!lines.length) return;
  const { width, height } = ctx.canvas;
  if (layerCanvas?.width !== width || layerCanvas?.height !== height) layerCanvas = surface(width, height);
  const lctx = layerCanvas.getContext('2d');
  lctx.setTransform(1, 0, 0, 1, 0, 0);
  lctx.clearRect(0, 0, width, height);
  lctx.setTransform(ctx.getTransform());
  for (const line of lines) stroke(lctx, line);
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = alpha;
  ctx.drawImage(layerCanvas, 0, 0);
  ctx.restore();
}

function background(ctx, s) {
  const img = s.bg ? images.get(s.bg) : undefined;
  if (!img) return;
  const look = looks[s.look] ?? looks[0];
  const iw = img.naturalWidth || img.width;
  const ih = img.naturalHeight || img.height;
  const scale = Math.max(W / iw, H / ih) * look.scale;
  const w = iw * scale;
  const h = ih * scale;
  ctx.drawImage(img, (W - w) * look.x, (H - h) * 0.5, w, h);
  if (look.tint) {
    ctx.fillStyle = look.tint;
    ctx.fillRect(0, 0, W, H);
  }
}

const isSketch = (line) => line.layer === 'sketch';

/** Paints frame `index` of scene `s` onto `canvas`, scaled to its size. */
export function paint(canvas, s, index) {
  const ctx = canvas.getContext('2d');
  ctx.save();
  ctx.setTransform(canvas.width / W, 0, 0, canvas.height / H, 0, 0);
  ctx.fillStyle = s.paper;
  ctx.fillRect(0, 0, W, H);
  background(ctx, s);
  const media = Array.isArray(s.frameMedia) ? s.frameMedia[index] : null;
  const picture = media ? images.get(media.src) : undefined;
  if (picture) ctx.drawImage(picture, 0, 0, W, H);
  const lines = s.frames[index] ?? [];
  if (s.hideSketch !== true) layer(ctx, lines.filter(isSketch), sketchAlpha);
  layer(ctx, lines.filter((line) => !isSketch(line)), 1);
  ctx.restore();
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

// How a frame becomes pixels on any 2D canvas context, on the page or in a
// worker: paper, background look, frame picture, then the sketch and ink
// layers. The caller says where pictures come from (`picture(src)`) and lends
// the surface each layer is composed on (`scratchFor(width, height)`), so the
// editor's caches, the story file's reader and the film encoders share it.
import { W, H } from './project.js';
import { pointReader } from './points.js';

// How a scene's background picture is placed and tinted, by its `look`.
export const looks = [
  { scale: 1, x: 0.5, tint: '' },
  { scale: 1.55, x: 0.05, tint: '#db8c5b26' },
  { scale: 1.3, x: 0.88, tint: '#241a5e59' },
];
// The sketch layer shows through the ink at this share of the frame's opacity.
export const sketchAlpha = 0.55;

export const isSketch = (line) => line.layer === 'sketch';

export function stroke(ctx, line) {
  const pts = line.points;
  if (!pts?.length) return;
  const [x, y] = pointReader(pts);
  ctx.save();
  ctx.globalCompositeOperation = line.tool === 'eraser' ? 'destination-out' : 'source-over';
  ctx.strokeStyle = line.color;
  ctx.fillStyle = line.color;
  ctx.lineWidth = line.size;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  if (pts.length === 1) {
    ctx.arc(x(0), y(0), line.size / 2, 0, Math.PI * 2);
    ctx.fill();
  } else {
    ctx.moveTo(x(0), y(0));
    for (let i = 1; i < pts.length; i++) ctx.lineTo(x(i), y(i));
    ctx.stroke();
  }
  ctx.restore();
}

// One layer is composed on a surface of its own, the size of the target and
// with its scale, so its erasers cut only that layer and its strokes are drawn
// at the size shown.
export function layer(ctx, lines, alpha, scratchFor) {
  if (!lines.length) return;
  const { width, height } = ctx.canvas;
  const surface = scratchFor(width, height);
  const sctx = surface.getContext('2d');
  sctx.save();
  sctx.setTransform(1, 0, 0, 1, 0, 0);
  sctx.clearRect(0, 0, surface.width, surface.height);
  sctx.setTransform(ctx.getTransform());
  for (const line of lines) stroke(sctx, line);
  sctx.restore();
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = alpha;
  ctx.drawImage(surface, 0, 0);
  ctx.restore();
}

// The sketch (unless the scene hides it) and the ink of one frame's strokes.
export function drawLayers(ctx, lines, scene, opacity, scratchFor) {
  if (scene.hideSketch !== true && lines.some(isSketch)) layer(ctx, lines.filter(isSketch), opacity * sketchAlpha, scratchFor);
  layer(ctx, lines.filter((line) => !isSketch(line)), opacity, scratchFor);
}

// A background picture placed and tinted by `look`, in drawing coordinates.
export function background(ctx, img, look) {
  if (!img) return;
  const placed = looks[look] ?? looks[0];
  const iw = img.naturalWidth || img.width;
  const ih = img.naturalHeight || img.height;
  const scale = Math.max(W / iw, H / ih) * placed.scale;
  const w = iw * scale;
  const h = ih * scale;
  ctx.drawImage(img, (W - w) * placed.x, (H - h) * 0.5, w, h);
  if (placed.tint) {
    ctx.fillStyle = placed.tint;
    ctx.fillRect(0, 0, W, H);
  }
}

// The picture imported for frame `index` of `s`, if any, by its source.
export function frameMediaSrc(s, index) {
  const media = Array.isArray(s.frameMedia) ? s.frameMedia[index] : null;
  return media?.src ?? null;
}

// Paper, background and frame picture, in drawing coordinates.
export function paintUnder(ctx, s, index, picture) {
  ctx.fillStyle = s.paper;
  ctx.fillRect(0, 0, W, H);
  background(ctx, s.bg ? picture(s.bg) : null, s.look);
  const src = frameMediaSrc(s, index);
  const own = src ? picture(src) : null;
  if (own) ctx.drawImage(own, 0, 0, W, H);
}

// Frame `index` of scene `s` onto `canvas`, scaled to its size.
export function paintFrame(canvas, s, index, picture, scratchFor) {
  const ctx = canvas.getContext('2d');
  ctx.save();
  ctx.setTransform(canvas.width / W, 0, 0, canvas.height / H, 0, 0);
  paintUnder(ctx, s, index, picture);
  drawLayers(ctx, s.frames[index] ?? [], s, 1, scratchFor);
  ctx.restore();
}

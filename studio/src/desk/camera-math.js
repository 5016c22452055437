// The arithmetic of the canvas camera: gesture measures, wheel steps, moving the
// view about a point and keeping the canvas inside it, and the film strip's wheel
// distance. Plain numbers in and out, so it runs without a page.

// Zoom limits: never smaller than the fitted canvas, at most eight times it.
export const minScale = 1;
export const maxScale = 8;
// Zoom steps of the "Zoom in" and "Zoom out" buttons.
export const zoomInRatio = 1.25;
export const zoomOutRatio = 0.8;
// Pixels per line of a line-based wheel delta.
export const wheelLine = 16;
// One wheel event zooms by at most e^(240 × 0.0035), about 2.32, either way.
const wheelLimit = 240;
const wheelRate = 0.0035;

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

// Two pointers give their midpoint and distance; one gives its position and 0.
export function measure(points) {
  const [a, b] = points;
  if (!b) return { x: a.x, y: a.y, d: 0 };
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, d: Math.hypot(b.x - a.x, b.y - a.y) };
}

// Zoom ratio of one gesture step; fingers (nearly) on one spot do not zoom.
export function pinchRatio(before, after) {
  return before.d > 1 && after.d !== 0 ? after.d / before.d : 1;
}

export function wheelUnit(deltaMode, viewHeight) {
  if (deltaMode === 1) return wheelLine;
  if (deltaMode === 2) return viewHeight;
  return 1;
}

// What one wheel event does: { ratio, from, to } for the camera's move. Shift or a
// mostly sideways wheel pans; otherwise it zooms about the pointer, down zooming out.
export function wheelMove(wheel, viewHeight) {
  const unit = wheelUnit(wheel.deltaMode, viewHeight);
  const at = { x: wheel.clientX, y: wheel.clientY };
  if (wheel.shiftKey || Math.abs(wheel.deltaX) > Math.abs(wheel.deltaY)) {
    const distance = (wheel.deltaX || wheel.deltaY) * unit;
    return { ratio: 1, from: at, to: { x: at.x - distance, y: at.y } };
  }
  const amount = clamp(wheel.deltaY * unit, -wheelLimit, wheelLimit);
  return { ratio: Math.exp(-amount * wheelRate), from: at, to: at };
}

// The camera after moving the content under `from` to `to` while zooming by
// `ratio`; `centre` is the view's centre, about which the canvas scales. The
// offsets are not yet limited (clampCamera does that).
export function moveCamera(cam, ratio, from, to, centre) {
  const scale = clamp(cam.scale * ratio, minScale, maxScale);
  const grow = scale / cam.scale;
  return {
    scale,
    x: to.x - centre.x - (from.x - centre.x - cam.x) * grow,
    y: to.y - centre.y - (from.y - centre.y - cam.y) * grow,
  };
}

// Offsets limited so the zoomed canvas always covers its view: at most half of the
// extra size each way, so nothing moves at scale 1. Sizes are before the zoom.
export function clampCamera(cam, canvas, view) {
  const limitX = Math.max(0, (canvas.width * cam.scale - view.width) / 2);
  const limitY = Math.max(0, (canvas.height * cam.scale - view.height) / 2);
  // Adding 0 turns a -0 into 0, so a camera at rest reads as 0.
  return { scale: cam.scale, x: clamp(cam.x, -limitX, limitX) + 0, y: clamp(cam.y, -limitY, limitY) + 0 };
}

export const readout = (scale) => `${Math.round(scale * 100)}%`;

// Sideways pixels a wheel event scrolls the film strip; 0 leaves the event to the
// browser (page zoom with Ctrl or Cmd, a sideways wheel it scrolls by itself).
export function filmScroll(wheel) {
  if (wheel.ctrlKey || wheel.metaKey || Math.abs(wheel.deltaX) > Math.abs(wheel.deltaY)) return 0;
  return wheel.deltaY * (wheel.deltaMode === 1 ? wheelLine : 1);
}

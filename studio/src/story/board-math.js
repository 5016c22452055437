// The arithmetic of the storyboard's camera: how far it may zoom, the scale that
// fits the whole map, the stage that gives the scaled map its scroll range, and
// the scroll offsets that keep a point of the map under a point of the window.
// Plain numbers in and out, so it runs without a page.

// Zoom limits of every zoom step.
export const minBoardScale = 0.125;
export const maxBoardScale = 2.5;
// A fitted map may be smaller than a zoom step allows, down to this.
export const fitFloor = 0.03;
// Zoom step of the "Zoom in" and "Zoom out" buttons and keys.
export const boardStep = 1.25;
// Room kept free around a fitted map, in pixels.
const fitMargin = 8;
// Viewports narrower than this start zoomed out a little, so cards stay readable side by side.
export const narrowBoard = 550;
export const narrowScale = 0.85;

/**
 * The scale the camera takes when `requested` is asked for at `current`. Fitting
 * and pure pans (the scale asked for is the current one) may stay below the
 * zoom steps' floor, so dragging a fitted map never zooms it.
 */
export function clampBoardScale(requested, current, fitting = false) {
  const low = fitting || requested === current ? fitFloor : minBoardScale;
  return Math.min(maxBoardScale, Math.max(low, requested));
}

/** The scale that shows the whole graph inside the viewport, never above 1. */
export function fitScale(viewport, graph) {
  return Math.min((viewport.width - fitMargin) / graph.width, (viewport.height - fitMargin) / graph.height, 1);
}

// Whole pixels, up; a hair of rounding noise does not add a pixel.
const up = (value) => Math.ceil(value - 1e-6);

/** The stage size of a graph of unscaled `size` drawn at `scale`. */
export function stageSize(size, scale) {
  return { width: up(size.width * scale), height: up(size.height * scale) };
}

/** The graph point under window point `at`, with the graph's corner at `origin`. */
export function graphPoint(at, origin, scale) {
  return { x: (at.x - origin.x) / scale, y: (at.y - origin.y) / scale };
}

/**
 * The scroll offsets that bring graph point `p`, drawn at `scale`, under window
 * point `to`, given the graph's corner at `origin` while scrolled to `scroll`.
 * The browser keeps the result within the scroll range.
 */
export function anchoredScroll(scroll, origin, p, scale, to) {
  return {
    left: scroll.left + origin.x + p.x * scale - to.x,
    top: scroll.top + origin.y + p.y * scale - to.y,
  };
}

export const canZoomOut = (scale) => scale > minBoardScale;
export const canZoomIn = (scale) => scale < maxBoardScale;

// Zoom and pan for the storyboard: the graph is scaled from its top-left corner
// inside a stage sized to the scaled graph, so the viewport scrolls over exactly
// the map. Buttons, keys, drags, pinches and the wheel all go through one zoom
// about a point.
import { el, btn, iconBtn } from '../shell/dom.js';
import { cameraGestures } from '../desk/camera.js';
import { readout } from '../desk/camera-math.js';
import { drawConnections } from './map.js';
import {
  clampBoardScale, fitScale, stageSize, graphPoint, anchoredScroll, canZoomIn, canZoomOut,
  boardStep, narrowBoard, narrowScale,
} from './board-math.js';

const corner = (node) => {
  const r = node.getBoundingClientRect();
  return { x: r.left, y: r.top };
};

const centreOf = (node) => {
  const r = node.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
};

// The middle of what the viewport shows, scroll bars left out.
const viewCentre = (view) => {
  const r = view.getBoundingClientRect();
  return { x: r.left + view.clientLeft + view.clientWidth / 2, y: r.top + view.clientTop + view.clientHeight / 2 };
};

// The viewport's inner size as it will be once the map fits: scroll bars shown
// now go with the fit, so they must not shrink it.
function innerSize(view) {
  const look = getComputedStyle(view);
  const borders = (a, b) => parseFloat(look[a]) + parseFloat(look[b]);
  return {
    width: view.offsetWidth - borders('borderLeftWidth', 'borderRightWidth'),
    height: view.offsetHeight - borders('borderTopWidth', 'borderBottomWidth'),
  };
}

/** Wires zoom and pan for the storyboard's `graph`; returns the toolbar. */
export function boardCamera(viewport, graph, stage, sceneId) {
  let scale = 1;

  const toolbar = el('div', 'board-camera');
  toolbar.setAttribute('role', 'toolbar');
  toolbar.setAttribute('aria-label', 'Map view');
  const shown = el('output', 'zoom-readout', readout(scale));
  const zoomOut = iconBtn('Zoom out', () => zoomTo(scale / boardStep), 'zoomOut');
  const zoomIn = iconBtn('Zoom in', () => zoomTo(scale * boardStep), 'zoomIn');
  const fitButton = btn('Fit map', fit, 'soft');
  toolbar.append(zoomOut, shown, zoomIn, fitButton, btn('Current scene', centreScene, 'soft'));

  function apply() {
    // Layout sizes: the transform leaves them unscaled.
    const size = stageSize({ width: graph.offsetWidth, height: graph.offsetHeight }, scale);
    stage.style.width = size.width + 'px';
    stage.style.height = size.height + 'px';
    graph.style.transform = `scale(${scale})`;
    graph.dataset.zoom = String(scale);
    shown.textContent = readout(scale);
    zoomOut.disabled = !canZoomOut(scale);
    zoomIn.disabled = !canZoomIn(scale);
  }

  // Zooms to `requested` keeping the map point under `from` (the viewport's
  // centre by default) and bringing it under `to`.
  function zoomTo(requested, from = viewCentre(viewport), to = from, fitting = false) {
    const p = graphPoint(from, corner(graph), scale);
    scale = clampBoardScale(requested, scale, fitting);
    apply();
    const next = anchoredScroll(
      { left: viewport.scrollLeft, top: viewport.scrollTop }, corner(graph), p, scale, to,
    );
    viewport.scrollLeft = next.left;
    viewport.scrollTop = next.top;
    drawConnections(graph, true);
  }

  function fit() {
    const graphSize = { width: graph.offsetWidth, height: graph.offsetHeight };
    zoomTo(fitScale(innerSize(viewport), graphSize), undefined, undefined, true);
    viewport.scrollLeft = 0;
    viewport.scrollTop = 0;
  }

  function centreScene() {
    const card = [...graph.querySelectorAll('.board-node')].find((node) => node.dataset.id === sceneId);
    if (!card) return;
    const at = centreOf(card);
    const middle = viewCentre(viewport);
    viewport.scrollLeft += at.x - middle.x;
    viewport.scrollTop += at.y - middle.y;
  }

  // Pointer-downs are swallowed by the gestures, so the viewport takes the keys
  // only if it is focused here, ahead of them.
  viewport.addEventListener('pointerdown', () => viewport.focus({ preventScroll: true }), true);
  viewport.addEventListener('keydown', (e) => {
    // Ctrl, Cmd and Alt combinations stay with the browser (its own page zoom).
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const button = { '+': zoomIn, '=': zoomIn, '-': zoomOut, 0: fitButton }[e.key];
    if (!button) return;
    e.preventDefault();
    button.click();
  });
  cameraGestures(viewport, (ratio, from, to) => zoomTo(scale * ratio, from, to), { pan: () => true });

  // Sized once the graph is laid out; until then the stage simply wraps it.
  requestAnimationFrame(() => {
    if (!graph.isConnected) return;
    zoomTo(viewport.clientWidth < narrowBoard ? narrowScale : 1);
    centreScene();
  });
  return toolbar;
}

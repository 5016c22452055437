// Zooming and moving canvases: the pointer and wheel recogniser every zoomable view
// shares, the canvas camera with its controls, and the editor's own camera with its
// "Pan" switch and the full-screen desk. Zooming only moves pixels on screen; the
// drawing keeps its own units.
import { $, el, btn, iconBtn } from '../shell/dom.js';
import { onLeave } from '../shell/hooks.js';
import { nativeOp } from '../shell/host.js';
import {
  measure, pinchRatio, wheelMove, moveCamera, clampCamera, readout, zoomInRatio, zoomOutRatio,
} from './camera-math.js';

// The event is the camera's alone: no default action, no other listener.
function swallowEvent(e) {
  e.preventDefault();
  e.stopImmediatePropagation();
}

// Watches `view` for navigation gestures and calls move(ratio, from, to) for each
// step. The pointer listeners run in the capture phase, ahead of a canvas's own
// drawing handlers. Returns a function that detaches the recogniser.
export function cameraGestures(view, move, options = {}) {
  // Pointer id -> last position in window coordinates; at most two.
  const pointers = new Map();
  let navigating = false;
  // The current gesture's pointers never reach the canvas until all are released.
  let swallowing = false;
  const spot = () => measure([...pointers.values()]);

  function down(e) {
    if (pointers.size >= 2) {
      // A third finger neither steers the camera nor draws under a gesture.
      swallowEvent(e);
      return;
    }
    if (e.button !== 0 && e.button !== 1) return;
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    navigating ||= pointers.size === 2 || e.button === 1 || Boolean(options.pan?.(e));
    if (!navigating) return;
    options.cancelInk?.();
    swallowing = true;
    try {
      view.setPointerCapture(e.pointerId);
    } catch {
      // A pointer already gone is released by its own up or cancel event.
    }
    swallowEvent(e);
  }

  function moved(e) {
    const position = pointers.get(e.pointerId);
    if (!position) return;
    const before = spot();
    position.x = e.clientX;
    position.y = e.clientY;
    if (!navigating) return;
    const after = spot();
    move(pinchRatio(before, after), before, after);
    swallowEvent(e);
  }

  function released(e) {
    if (!pointers.delete(e.pointerId)) return;
    if (swallowing) swallowEvent(e);
    if (!pointers.size) {
      navigating = false;
      swallowing = false;
    }
  }

  // Capture can go while a button is still held; only then is the pointer still down.
  function lost(e) {
    if (pointers.has(e.pointerId) && e.buttons === 0) released(e);
  }

  // The page never scrolls over a camera view: the wheel always zooms or pans it.
  function wheel(e) {
    e.preventDefault();
    const step = wheelMove(e, view.clientHeight);
    move(step.ratio, step.from, step.to);
  }

  const listeners = [
    ['pointerdown', down], ['pointermove', moved], ['pointerup', released],
    ['pointercancel', released], ['lostpointercapture', lost],
  ];
  for (const [type, fn] of listeners) view.addEventListener(type, fn, true);
  view.addEventListener('wheel', wheel, { passive: false });
  return () => {
    for (const [type, fn] of listeners) view.removeEventListener(type, fn, true);
    view.removeEventListener('wheel', wheel);
  };
}

// A zoom-and-pan camera for `canvas` inside `view`, which clips it. With
// options.drawing, one-pointer drags draw unless "Pan" is on; options.cancelInk
// abandons a stroke when a gesture takes over.
export function canvasCamera(view, canvas, options = {}) {
  let cam = { scale: 1, x: 0, y: 0 };
  let panning = false;
  view.classList.add('camera-view');

  const controls = el('div', 'canvas-camera');
  controls.setAttribute('role', 'toolbar');
  controls.setAttribute('aria-label', 'Canvas view');
  const shown = el('output', 'zoom-readout');

  const centre = () => {
    const r = view.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  };

  function apply() {
    // Laid-out sizes: the transform does not change them.
    cam = clampCamera(
      cam,
      { width: canvas.offsetWidth, height: canvas.offsetHeight },
      { width: view.clientWidth, height: view.clientHeight },
    );
    const atRest = cam.scale === 1 && cam.x === 0 && cam.y === 0;
    canvas.style.transform = atRest ? '' : `translate(${cam.x}px, ${cam.y}px) scale(${cam.scale})`;
    shown.textContent = readout(cam.scale);
  }

  function move(ratio, from, to) {
    cam = moveCamera(cam, ratio, from, to, centre());
    apply();
  }

  const zoomBy = (ratio) => {
    const c = centre();
    move(ratio, c, c);
  };

  function reset() {
    cam = { scale: 1, x: 0, y: 0 };
    apply();
  }

  if (options.drawing) {
    const pan = btn('Pan', () => {
      panning = !panning;
      pan.setAttribute('aria-pressed', String(panning));
      view.classList.toggle('pan-mode', panning);
    }, 'camera-pan');
    pan.setAttribute('aria-pressed', 'false');
    controls.append(pan);
  }
  controls.append(
    iconBtn('Zoom out', () => zoomBy(zoomOutRatio), 'zoomOut'),
    shown,
    iconBtn('Zoom in', () => zoomBy(zoomInRatio), 'zoomIn'),
    btn('Fit', reset, 'camera-fit'),
  );

  const detach = cameraGestures(view, move, {
    pan: () => !options.drawing || panning,
    cancelInk: options.cancelInk,
  });
  // A view that grows or shrinks may leave the canvas off its edges.
  const watcher = new ResizeObserver(apply);
  watcher.observe(view);
  reset();

  return {
    controls,
    reset,
    dispose() {
      watcher.disconnect();
      detach();
    },
  };
}

// The editor's drawing canvas camera, made once the desk is wired.
let deskCamera = null;
let fullscreenButton = null;
// The desk itself became the browser's full-screen element.
let deskInFullscreen = false;

export const editorCamera = {
  reset() {
    deskCamera?.reset();
  },
};

const deskElement = () => $('art')?.closest('.desk') ?? null;

function setFullscreenLabel(expanded) {
  fullscreenButton.textContent = expanded ? 'Exit fullscreen' : 'Fullscreen canvas';
}

function expandDesk() {
  if (leaveExpandedDesk()) return;
  const desk = deskElement();
  desk.classList.add('expanded-desk');
  setFullscreenLabel(true);
  const hostFullscreen = nativeOp('motionFullscreen');
  if (hostFullscreen) {
    try {
      hostFullscreen(true);
      return;
    } catch {
      // A host that cannot hide its chrome leaves it to the browser.
    }
  }
  // A refused request leaves the desk expanded inside the window.
  try {
    desk.requestFullscreen?.().then(() => {
      if (desk.classList.contains('expanded-desk')) deskInFullscreen = true;
      // Granted only after the maker had already left the expanded desk.
      else if (document.fullscreenElement === desk) document.exitFullscreen().catch(() => {});
    }, () => {});
  } catch {
    // Same as a refusal.
  }
}

// Leaves the full-screen desk; true when it was expanded.
export function leaveExpandedDesk() {
  const desk = deskElement();
  if (!desk?.classList.contains('expanded-desk')) return false;
  desk.classList.remove('expanded-desk');
  setFullscreenLabel(false);
  deskInFullscreen = false;
  if (document.fullscreenElement === desk) document.exitFullscreen().catch(() => {});
  try {
    nativeOp('motionFullscreen')?.(false);
  } catch {
    // The desk is back in the page whatever the host does with its chrome.
  }
  return true;
}

// The browser leaving full screen by itself (its own Escape, a system gesture)
// takes the expanded desk with it.
function fullscreenChanged() {
  if (deskInFullscreen && document.fullscreenElement !== deskElement()) {
    deskInFullscreen = false;
    leaveExpandedDesk();
  }
}

// Puts the camera on the editor's canvas, its controls right after the drawing
// area. cancelInk drops the stroke in progress when a gesture takes over.
export function wireEditorCamera(cancelInk) {
  const art = $('art');
  deskCamera = canvasCamera(art.parentElement, art, { drawing: true, cancelInk });
  fullscreenButton = btn('Fullscreen canvas', expandDesk, 'camera-fullscreen');
  deskCamera.controls.append(fullscreenButton);
  art.closest('.work-area').after(deskCamera.controls);
  document.addEventListener('fullscreenchange', fullscreenChanged);
  // Escape and another screen both leave the expanded desk; Escape then does nothing else.
  onLeave(['escape', 'navigate'], leaveExpandedDesk);
}

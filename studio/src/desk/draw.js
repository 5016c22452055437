// The drawing desk's input: tools and ink, pointer strokes, undo and redo, the film
// strip with its frame operations and wheel, speed, onion skin, the looping preview
// and the desk's keyboard shortcuts. Every change goes into the open Project and is saved.
import { $, el, icon, pad } from '../shell/dom.js';
import { confirmAction } from '../shell/dialog.js';
import { onLeave } from '../shell/hooks.js';
import { toast } from '../shell/notices.js';
import { prefs, setPrefs } from '../shell/prefs.js';
import { save } from '../shell/saving.js';
import { W, H, frameDelay } from '../document/project.js';
import { cueTrack, stopTrack } from './track.js';
import { editor, render, onRender, frameEdited } from './editor.js';
import { redraw, thumb, thumbPic, thumbs, activeLayer, wireLayers, hasFramePictures, selectDrawingLayer } from './paint.js';
import { wireEditorCamera } from './camera.js';
import { filmScroll } from './camera-math.js';

export const palette = ['#252337', '#faf4ed', '#bc9bff', '#f3a4b0', '#efbd7f', '#8dc8be'];
const defaultGhost = 19;

// Pending display-frame redraw; 0 when none.
let raf = 0;

const frame = () => editor.scene.frames[editor.fi];

export function selectTool(next) {
  editor.tool = next === 'eraser' ? 'eraser' : 'brush';
  for (const id of ['brush', 'eraser']) {
    const chosen = id === editor.tool;
    $(id).classList.toggle('selected', chosen);
    $(id).setAttribute('aria-pressed', String(chosen));
  }
}

export function setInk(color) {
  editor.ink = color;
  $('color').value = color;
  for (const swatch of $('swatches').children) swatch.classList.toggle('chosen', swatch.dataset.color === color);
  selectTool('brush');
}

function pointIn(e, rect) {
  // Math.round takes halves towards positive infinity, as stored coordinates expect.
  return [
    Math.round((e.clientX - rect.left) * W / rect.width),
    Math.round((e.clientY - rect.top) * H / rect.height),
  ];
}

// The on-screen rectangle includes the camera's zoom and pan, so a stroke drawn
// while zoomed is stored in drawing units all the same.
export function point(e) {
  return pointIn(e, $('art').getBoundingClientRect());
}

function penDown(e) {
  if (editor.pen || e.button !== 0) return;
  stop();
  const art = $('art');
  try {
    art.setPointerCapture(e.pointerId);
  } catch {
    // A pointer that is already gone still draws its dot.
  }
  editor.pen = {
    id: e.pointerId,
    line: {
      layer: activeLayer,
      tool: editor.tool,
      color: editor.ink,
      size: Number($('size').value),
      points: [point(e)],
    },
  };
  redraw();
}

function penMove(e) {
  const pen = editor.pen;
  if (!pen || e.pointerId !== pen.id) return;
  const rect = $('art').getBoundingClientRect();
  const coalesced = e.getCoalescedEvents?.() ?? [];
  for (const sample of coalesced.length ? coalesced : [e]) pen.line.points.push(pointIn(sample, rect));
  raf ||= requestAnimationFrame(() => {
    raf = 0;
    redraw();
  });
}

// A camera gesture took over the canvas: the stroke in progress is dropped, not kept.
function cancelInk() {
  if (!editor.pen) return;
  if (raf) cancelAnimationFrame(raf);
  raf = 0;
  editor.pen = null;
  redraw();
}

export function commit(e) {
  const pen = editor.pen;
  if (!pen || e.pointerId !== pen.id) return;
  if (raf) cancelAnimationFrame(raf);
  raf = 0;
  frame().push(pen.line);
  editor.pen = null;
  editor.redoStack = [];
  drawingChanged();
}

export function drawingChanged() {
  thumbs.delete(frame());
  save();
  redraw();
  // Only this frame's picture changed in the strip.
  const shown = $('frames').children[editor.fi]?.querySelector('.frame-thumb');
  if (shown) shown.src = thumb(editor.scene, editor.fi);
  renderFrameState();
  frameEdited(editor.scene, editor.fi);
}

export function undo() {
  stop();
  const strokes = frame();
  if (!strokes.length) return;
  editor.redoStack.push(strokes.pop());
  drawingChanged();
}

export function redo() {
  stop();
  if (!editor.redoStack.length) return;
  frame().push(editor.redoStack.pop());
  drawingChanged();
}

// Moves the strip's mark to frame i, which becomes the current one.
function markCurrentFrame(i) {
  const strip = $('frames').children;
  strip[editor.fi]?.classList.remove('current');
  strip[i]?.classList.add('current');
  editor.fi = i;
}

function selectFrame(i) {
  stop();
  markCurrentFrame(i);
  editor.redoStack = [];
  redraw();
  renderFrameState();
}

function frameButton(s, i, later = false) {
  const button = el('button', i === editor.fi ? 'frame current' : 'frame');
  button.type = 'button';
  button.title = `Select frame ${pad(i + 1)}`;
  button.setAttribute('aria-label', button.title);
  button.append(thumbPic(s, i, 'frame-thumb', later), el('span', 'frame-number', pad(i + 1)));
  button.addEventListener('click', () => selectFrame(i));
  return button;
}

// A long strip is built a slice at a time after its first buttons, so a scene of
// hundreds of frames shows at once; a newer rendering stops an older one.
const STRIP_FIRST = 48;
const STRIP_SLICE = 8;
let stripBuild = 0;

export function renderFrames() {
  const s = editor.scene;
  const build = ++stripBuild;
  let next = Math.min(s.frames.length, Math.max(STRIP_FIRST, editor.fi + 1));
  // The thumbnails of a long strip wait for the canvas to be drawn.
  const later = s.frames.length > STRIP_FIRST;
  $('frames').replaceChildren(...s.frames.slice(0, next).map((_, i) => frameButton(s, i, later)));
  const more = () => {
    if (build !== stripBuild || editor.scene !== s) return;
    const end = performance.now() + STRIP_SLICE;
    const buttons = [];
    while (next < s.frames.length && performance.now() < end) buttons.push(frameButton(s, next++));
    $('frames').append(...buttons);
    if (next < s.frames.length) setTimeout(more, 0);
  };
  if (next < s.frames.length) setTimeout(more, 0);
  renderFrameState();
}

// The strip's count and the controls that depend on the current frame.
function renderFrameState() {
  const s = editor.scene;
  $('frameCount').textContent = String(s.frames.length);
  $('removeFrame').disabled = s.frames.length < 2;
  $('undo').disabled = !frame().length;
  $('redo').disabled = !editor.redoStack.length;
  const source = hasFramePictures(s);
  $('sourceTiming').hidden = !source;
  $('fps').value = s.originalTiming && source ? 'source' : String(s.fps);
}

export function changeFrame(add, media = null) {
  stop();
  const s = editor.scene;
  const at = editor.fi + 1;
  // A picture given to a scene without pictures starts its list, so it is not lost.
  if (media && !Array.isArray(s.frameMedia)) s.frameMedia = s.frames.map(() => null);
  s.frames.splice(at, 0, add);
  if (Array.isArray(s.frameMedia)) s.frameMedia.splice(at, 0, media);
  editor.fi = at;
  editor.redoStack = [];
  save();
  renderFrames();
  redraw();
  $('frames').children[at]?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

function duplicateFrame() {
  const s = editor.scene;
  const media = Array.isArray(s.frameMedia) ? s.frameMedia[editor.fi] : null;
  changeFrame(JSON.parse(JSON.stringify(frame())), media ? { ...media } : null);
}

function deleteFrame() {
  stop();
  const s = editor.scene;
  if (s.frames.length < 2) return;
  confirmAction('Delete this frame?', 'The other frames will stay in their current order.', 'Delete frame', () => {
    // The confirmation is modal, but the work may have changed under it all the same.
    if (editor.scene !== s || s.frames.length < 2) return;
    stop();
    s.frames.splice(editor.fi, 1);
    if (Array.isArray(s.frameMedia)) s.frameMedia.splice(editor.fi, 1);
    editor.fi = Math.min(editor.fi, s.frames.length - 1);
    editor.redoStack = [];
    save();
    render();
  });
}

function changeSpeed(e) {
  stop();
  const s = editor.scene;
  if (e.target.value === 'source') {
    s.originalTiming = true;
  } else {
    s.originalTiming = false;
    s.fps = Number(e.target.value);
  }
  save();
}

// Over the film strip a plain wheel scrolls the frames sideways; at either end the
// page scrolls on, so the strip never traps the wheel.
function filmWheel(e) {
  const strip = e.currentTarget;
  const distance = filmScroll(e);
  if (!distance) return;
  const before = strip.scrollLeft;
  strip.scrollLeft += distance;
  if (strip.scrollLeft !== before) e.preventDefault();
}

function toggleOnion() {
  editor.onion = !editor.onion;
  $('ghostControls').hidden = !editor.onion;
  $('onion').classList.toggle('selected', editor.onion);
  $('onion').setAttribute('aria-pressed', String(editor.onion));
  redraw();
}

// The slider shows the stored strength, or the default when none (or no number) is
// stored; the slider itself keeps a number within its bounds.
export function setGhostStrength(value = prefs.ghostStrength) {
  const slider = $('ghostStrength');
  const stored = value === null || value === undefined || value === '' ? NaN : Number(value);
  slider.value = String(Number.isFinite(stored) ? stored : defaultGhost);
  $('ghostPercent').textContent = `${slider.value}%`;
}

function changeGhostStrength() {
  const value = Number($('ghostStrength').value);
  setGhostStrength(value);
  prefs.ghostStrength = value;
  try {
    setPrefs();
  } catch {
    toast('Could not save the onion skin strength on this device.');
  }
  redraw();
}

function showPreviewButton(playing) {
  const button = $('animate');
  const label = playing ? 'Pause animation' : 'Preview animation';
  button.setAttribute('aria-label', label);
  button.title = label;
  button.querySelector('svg')?.remove();
  button.prepend(icon(playing ? 'pause' : 'play'));
}

function tick() {
  const s = editor.scene;
  markCurrentFrame((editor.fi + 1) % s.frames.length);
  // Each loop of the pictures starts the sound again.
  if (editor.fi === 0 && s.frames.length > 1 && s.soundtrack) cueTrack(s, 0);
  redraw();
  $('undo').disabled = !frame().length;
  $('redo').disabled = true;
  editor.preview = setTimeout(tick, frameDelay(s, editor.fi));
}

function togglePreview() {
  if (editor.preview) {
    stop();
    redraw();
    return;
  }
  const s = editor.scene;
  if (s.frames.length < 2 && !s.soundtrack) {
    toast('Add a second frame to preview movement.');
    return;
  }
  editor.redoStack = [];
  $('redo').disabled = true;
  showPreviewButton(true);
  if (s.soundtrack) cueTrack(s, editor.fi);
  editor.preview = setTimeout(tick, frameDelay(s, editor.fi));
  redraw();
}

export function stop() {
  stopTrack();
  if (!editor.preview) return;
  clearTimeout(editor.preview);
  editor.preview = 0;
  showPreviewButton(false);
}

// The desk's part of bringing the editor in line with the open work.
function renderDesk() {
  $('showSketch').checked = !editor.scene.hideSketch;
  if (editor.scene.hideSketch) selectDrawingLayer('ink');
  renderFrames();
  redraw();
}

const typing = (target) => target instanceof Element
  && (target.matches('input, textarea, select') || target.isContentEditable);

// Shortcuts act like their buttons, so a disabled button means nothing happens.
function onKey(e) {
  if (document.body.classList.contains('hub-mode') || $('modal').open || editor.map || typing(e.target)) return;
  // A work still opening cannot be changed yet.
  if ($('art').closest('[inert]')) return;
  const key = e.key.toLowerCase();
  if (key === 'z' && (e.ctrlKey || e.metaKey)) {
    e.preventDefault();
    const button = $(e.shiftKey ? 'redo' : 'undo');
    if (!button.disabled) button.click();
  } else if (key === 'b') {
    selectTool('brush');
  } else if (key === 'e') {
    selectTool('eraser');
  }
}

export function wireDesk() {
  const swatches = $('swatches');
  for (const color of palette) {
    const swatch = el('button', 'swatch');
    swatch.type = 'button';
    swatch.dataset.color = color;
    swatch.style.setProperty('--swatch', color);
    swatch.title = `Ink ${color}`;
    swatch.setAttribute('aria-label', swatch.title);
    swatch.addEventListener('click', () => setInk(color));
    swatches.append(swatch);
  }
  $('color').addEventListener('input', (e) => setInk(e.target.value));
  $('size').addEventListener('input', (e) => {
    $('widthLabel').textContent = `${e.target.value} px`;
  });
  $('brush').addEventListener('click', () => selectTool('brush'));
  $('eraser').addEventListener('click', () => selectTool('eraser'));
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);

  const art = $('art');
  art.addEventListener('pointerdown', penDown);
  art.addEventListener('pointermove', penMove);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) art.addEventListener(type, commit);
  wireEditorCamera(cancelInk);
  document.querySelector('.film').addEventListener('wheel', filmWheel, { passive: false });

  $('addFrame').addEventListener('click', () => changeFrame([]));
  $('duplicate').addEventListener('click', duplicateFrame);
  $('removeFrame').addEventListener('click', deleteFrame);
  $('fps').addEventListener('change', changeSpeed);
  $('onion').addEventListener('click', toggleOnion);
  $('ghostStrength').addEventListener('input', changeGhostStrength);
  $('animate').addEventListener('click', togglePreview);
  document.addEventListener('keydown', onKey);

  wireLayers();
  setGhostStrength();
  setInk(editor.ink);
  onRender(renderDesk);
  // The preview would keep changing the desk behind a dialog, another screen or a hidden page.
  onLeave(['dialog', 'navigate', 'hidden'], stop);
}

// The portrait pad of the character editor: a small square to draw a face on or
// import a picture into, with a short undo history of whole-pad snapshots.
import { el, btn } from '../shell/dom.js';
import { stroke } from '../document/drawing.js';
import { decodeImage } from '../desk/pictures.js';

const SIZE = 256;
const PAPER = '#fff9f1';
const BRUSH = 5;
const INK = '#382d47';
// Snapshots kept for Undo; the oldest goes first.
const HISTORY = 12;

/**
 * Builds the pad. `saveButton` is disabled while a picture loads and `errorLine`
 * reports a picture that cannot be opened. Returns the pad, its tool row, and:
 *  - drawn(): the pad shows something drawn or imported here
 *  - shown(): the existing portrait made it onto the pad
 *  - png(): the pad as a PNG data URL
 */
export function portraitPad({ portrait, saveButton, errorLine }) {
  const canvas = el('canvas', 'portrait-pad');
  canvas.width = SIZE;
  canvas.height = SIZE;
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', 'Draw a portrait');
  const ctx = canvas.getContext('2d');

  const history = [];
  // Strokes and imports on the pad not undone. Unlike the history, which drops its
  // oldest snapshots, this stays above zero while an early stroke still shows.
  let marks = 0;
  let busy = false;
  let pen = null;
  let existingShown = false;

  const inkLabel = el('label', 'portrait-ink', 'Ink');
  const ink = el('input');
  ink.type = 'color';
  ink.value = INK;
  inkLabel.append(ink);
  const undo = btn('Undo', undoStep, 'soft', 'undo');
  const file = el('input');
  file.type = 'file';
  file.accept = 'image/*';
  file.hidden = true;
  const importButton = btn('Import portrait', () => file.click(), 'soft', 'image');
  const tools = el('div', 'portrait-tools');
  tools.append(inkLabel, undo, importButton, file);

  function paper() {
    ctx.fillStyle = PAPER;
    ctx.fillRect(0, 0, SIZE, SIZE);
  }

  function refresh() {
    undo.disabled = busy || history.length === 0;
    importButton.disabled = busy;
    saveButton.disabled = busy;
  }

  function checkpoint() {
    if (history.length === HISTORY) history.shift();
    history.push(ctx.getImageData(0, 0, SIZE, SIZE));
    marks += 1;
    refresh();
  }

  function undoStep() {
    const snapshot = history.pop();
    if (snapshot) {
      ctx.putImageData(snapshot, 0, 0);
      marks -= 1;
    }
    refresh();
  }

  // Pad units from the pointer, whatever size the pad is shown at.
  function at(event) {
    const box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * SIZE / box.width, (event.clientY - box.top) * SIZE / box.height];
  }

  function line(points) {
    stroke(ctx, { tool: 'brush', color: ink.value, size: BRUSH, points });
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || busy || pen) return;
    event.preventDefault();
    checkpoint();
    canvas.setPointerCapture(event.pointerId);
    const point = at(event);
    pen = { id: event.pointerId, last: point };
    line([point]);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!pen || event.pointerId !== pen.id) return;
    const samples = event.getCoalescedEvents?.() ?? [];
    for (const sample of samples.length ? samples : [event]) {
      const point = at(sample);
      line([pen.last, point]);
      pen.last = point;
    }
  });
  const lift = (event) => {
    if (pen && event.pointerId === pen.id) pen = null;
  };
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) canvas.addEventListener(type, lift);

  // Draws the largest centred square of the picture over the whole pad. A picture
  // that cannot be decoded leaves the pad as it was.
  async function load(url, imported) {
    busy = true;
    pen = null;
    refresh();
    try {
      const img = await decodeImage(url);
      if (imported) checkpoint();
      const w = img.naturalWidth;
      const h = img.naturalHeight;
      const side = Math.min(w, h);
      paper();
      ctx.drawImage(img, (w - side) / 2, (h - side) / 2, side, side, 0, 0, SIZE, SIZE);
      errorLine.textContent = '';
      return true;
    } catch {
      errorLine.textContent = 'Could not open the portrait. Choose a PNG, JPEG or WebP image.';
      return false;
    } finally {
      busy = false;
      refresh();
    }
  }

  file.addEventListener('change', async () => {
    const chosen = file.files?.[0];
    // Cleared at once so the same file can be chosen again.
    file.value = '';
    if (!chosen) return;
    const url = URL.createObjectURL(chosen);
    try {
      await load(url, true);
    } finally {
      URL.revokeObjectURL(url);
    }
  });

  paper();
  refresh();
  if (portrait) load(portrait, false).then((ok) => { existingShown = ok; });

  return {
    canvas,
    tools,
    drawn: () => marks > 0,
    shown: () => existingShown,
    png: () => canvas.toDataURL('image/png'),
  };
}

// Project files in and out of the page: export as a ".ovalune" file, opening a chosen
// file as a new work, and importing a still picture as a scene background.
import { toast } from '../shell/notices.js';
import { download } from '../shell/download.js';
import { confirmAction } from '../shell/dialog.js';
import { W, H, valid, exportFileName } from '../document/project.js';
import { images, prepare, decodeImage } from './pictures.js';

const BACKGROUND_JPEG_QUALITY = 0.9;

export function exportProject(project) {
  const data = JSON.stringify(project);
  const fileName = exportFileName(project.title);
  const host = window.OvaluneNative;
  // The host saves the file itself and reports the outcome through its own callback.
  if (typeof host?.exportProject === 'function') {
    host.exportProject(data, fileName);
    return;
  }
  download(new Blob([data], { type: 'application/json' }), fileName);
}

// Resolves with the document of a project file whose pictures are all decoded; rejects
// for anything else, so a bad file changes nothing.
export async function readProjectFile(file) {
  const doc = JSON.parse(await file.text());
  if (!valid(doc)) throw new Error('Not an Ovalune project.');
  await prepare(doc);
  return doc;
}

export function wireProjectFiles({ onDocument }) {
  const input = document.getElementById('openFile');
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    // Cleared at once so choosing the same file again fires another change.
    input.value = '';
    if (!file) return;
    readProjectFile(file).then(
      (doc) => confirmAction('Open ' + doc.title + '?', 'A separate copy will be added to your library.',
        'Open project', () => onDocument(doc)),
      () => toast('Could not open this file. Choose an Ovalune project.'));
  });
}

// Bakes the picture onto the scene's paper colour at the drawing size, cropped to cover
// the frame, and makes it the scene's background. `scene` is the scene current when the
// file was chosen; `done` saves and redraws.
export async function importBackground(file, scene, done) {
  const url = URL.createObjectURL(file);
  let data;
  try {
    const img = await decodeImage(url);
    const canvas = document.createElement('canvas');
    canvas.width = W;
    canvas.height = H;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = scene.paper;
    ctx.fillRect(0, 0, W, H);
    const scale = Math.max(W / img.naturalWidth, H / img.naturalHeight);
    const w = img.naturalWidth * scale;
    const h = img.naturalHeight * scale;
    ctx.drawImage(img, (W - w) / 2, (H - h) / 2, w, h);
    data = canvas.toDataURL('image/jpeg', BACKGROUND_JPEG_QUALITY);
    // The canvas is already a decoded picture, so painting needs no second decode.
    images.set(data, canvas);
  } catch {
    toast('Could not open that image. Try a JPEG or PNG.');
    return;
  } finally {
    URL.revokeObjectURL(url);
  }
  scene.bg = data;
  scene.look = 0;
  done();
}

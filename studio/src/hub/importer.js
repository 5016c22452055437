// The "Import animation" dialog: an animated picture or a video clip becomes a
// new animation work, or frames inserted into the scene open in the editor.
// Nothing changes before every frame was read and decoded, and closing the
// dialog cancels the import with nothing kept.
import { $, el, btn } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { toast } from '../shell/notices.js';
import { save } from '../shell/saving.js';
import { blankScene } from '../document/project.js';
import { editor, render } from '../desk/editor.js';
import { prepare } from '../desk/pictures.js';
import {
  importType, importAccept, importPictures, importVideo, fileLimit, videoRate, captureCanvas, failure,
} from '../desk/import.js';
import { addWork } from './library.js';

const CANCELED = 'Import canceled.';

// A scene with one frame and nothing on it takes the imported frames in its place.
const isBlank = (s) => s.frames.length === 1 && !s.frames[0].length && !(Array.isArray(s.frameMedia) && s.frameMedia[0]);

function titleOf(name) {
  const dot = name.lastIndexOf('.');
  return (dot >= 0 ? name.slice(0, dot) : name).trim() || 'Imported animation';
}

function insertInto(scene, at, frames) {
  if (!Array.isArray(scene.frameMedia)) scene.frameMedia = scene.frames.map(() => null);
  const replace = isBlank(scene) ? 1 : 0;
  const position = replace ? 0 : at + 1;
  scene.frames.splice(position, replace, ...frames.map(() => []));
  scene.frameMedia.splice(position, replace, ...frames);
  scene.originalTiming = true;
  return position;
}

export function importAnimation(intoScene = false) {
  const target = intoScene ? editor.scene : null;
  const body = dialog('Import animation');
  const input = el('input');
  input.type = 'file';
  input.accept = importAccept;
  input.hidden = true;
  const choose = btn('Choose animation file', () => input.click(), 'primary', 'folder');
  const status = el('p', 'import-status');
  status.setAttribute('role', 'status');
  const bar = el('progress', 'import-progress');
  bar.hidden = true;
  body.append(
    el('p', 'dialog-note', 'Choose a GIF, animated WebP or APNG with up to 120 frames, or a video up to 15 seconds. MP4 and WebM clips become silent frames at 8 fps.'),
    el('p', 'dialog-note', intoScene
      ? 'Frames are inserted after your selected frame. You can draw over them.'
      : 'The file becomes a private animation project you can draw over.'),
    choose, input, status, bar,
  );
  // The import goes on only while this dialog is open and still shows its button.
  const active = () => $('modal').open && choose.isConnected;

  input.addEventListener('change', async () => {
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    choose.disabled = true;
    bar.hidden = false;
    bar.value = 0;
    const progress = (i, count) => {
      if (!active()) throw new Error(CANCELED);
      status.textContent = `Reading frame ${i + 1} of ${count}`;
      bar.max = count;
      bar.value = i + 1;
    };
    try {
      const type = importType(file);
      if (file.size > fileLimit) throw failure('Choose a file smaller than 64 MB.');
      status.textContent = 'Opening animation…';
      const canvas = captureCanvas();
      const frames = type.startsWith('video/')
        ? await importVideo(file, canvas, progress)
        : await importPictures(file, type, canvas, progress);
      if (!active()) return;
      const scene = { ...blankScene('Animation'), fps: videoRate, originalTiming: true, frames: frames.map(() => []), frameMedia: frames };
      const work = { format: 'ovalune', version: 1, mode: 'animation', title: titleOf(file.name), scenes: [scene] };
      await prepare(work);
      if (!active()) return;
      if (!target) {
        await addWork(work);
        return;
      }
      // The editor may have moved on to another scene while the file was read.
      if (editor.scene !== target) return;
      const first = insertInto(target, editor.fi, frames);
      editor.fi = first;
      editor.redoStack = [];
      dismiss();
      save();
      render();
      toast(`${frames.length} frames imported.`);
    } catch (error) {
      if (error?.message !== CANCELED && active()) status.textContent = error?.forMaker ? error.message : 'Could not read this file.';
    } finally {
      choose.disabled = false;
      bar.hidden = true;
    }
  });
}

export function wireImporter() {
  $('importFrames').addEventListener('click', () => importAnimation(true));
}

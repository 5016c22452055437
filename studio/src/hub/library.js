// The open owner's library in the editor: opening a record, adding a copy as a
// new record that then opens, and what a window is told when another window
// saved the work it has open.
import { $, el, btn, relabel } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { copyDocument } from '../document/project.js';
import { toast, status } from '../shell/notices.js';
import { navigate, shell } from '../shell/nav.js';
import { store, uuidRecord } from '../shell/storage.js';
import { save, storeWork, loadWork, readFirstLook, flushSaves, keepOnlyOpen, pause } from '../shell/saving.js';
import { prepare, releaseFrameImages } from '../desk/pictures.js';
import { editor } from '../desk/editor.js';
import { resetProject } from '../story/scenes.js';
import { setMap } from '../story/views.js';

// A library work as it plays: the open one from memory, any other as stored.
export function loadLibraryWork(record) {
  return record.data && record === store.currentWork ? Promise.resolve(record.data) : loadWork(record);
}

// Only the latest of overlapping openings reaches the editor.
let openSerial = 0;

// Opens a library record in the editor: stories in the writing view unless told
// otherwise, animations always on the drawing desk. The work is read as stored
// now, and opening writes nothing. Resolves true when it opened.
// `stored`: the work just stored from memory, which needs no reading back.
export async function editWork(record, writing = record.mode !== 'animation', stored = null) {
  const serial = ++openSerial;
  const from = shell.page;
  document.body.classList.remove('branches-open');
  let project;
  let first = null;
  try {
    // The work open until now is stored before another is read.
    await flushSaves();
    if (!stored) first = await showFirstLook(record, serial, writing);
    project = stored ?? await loadWork(record);
    if (serial !== openSerial) return false;
    if (first) keepFirstFrame(first, project);
    releaseFrameImages(project);
    await prepare(project);
  } catch {
    // The record does not become current, and the screen before it comes back.
    if (serial === openSerial) {
      if (first && showing(first)) {
        endFirstLook();
        navigate(from === 'Editor' ? 'Home' : from);
      }
      toast('Could not open this project.');
    }
    return false;
  }
  if (serial !== openSerial) return false;
  endFirstLook();
  // Left for another screen while the rest was read.
  if (first && !showing(first)) return false;
  store.currentWork = record;
  keepOnlyOpen(record);
  resetProject(project);
  navigate('Editor');
  relabel($('playStory'), project.mode === 'animation' ? 'Play animation' : 'Play story');
  setMap(false, writing && project.mode !== 'animation');
  // The work shows as stored; edits that storage refused before are offered to it again.
  if (store.db) status('Saved locally');
  else status('Export to save', true);
  if (record.unsaved) save();
  return true;
}

// The first look's first frame, already drawn on the canvas and in the strip,
// stands in for the same frame read again with the whole work, so it is not
// drawn twice.
function keepFirstFrame(first, project) {
  const shown = first.scenes[0]?.frames?.[0];
  const read = project.scenes[0]?.frames?.[0];
  if (Array.isArray(shown) && Array.isArray(read) && shown.length === read.length
    && JSON.stringify(shown) === JSON.stringify(read)) project.scenes[0].frames[0] = shown;
}

// While the rest of a long work is read, only the way back home answers; with
// no current work, nothing of the partial one can be saved.
const heldWhileOpening = () => [
  document.querySelector('#editor .editor-layout'), $('topActions'), document.querySelector('#editor .workspace-tabs'),
];

const showing = (first) => shell.page === 'Editor' && editor.project === first;

// A long work shows its first scene and frame at once, the rest following.
async function showFirstLook(record, serial, writing) {
  let first;
  try {
    first = await readFirstLook(record);
    if (first) await prepare(first);
    // Reading it and showing it are two pieces of work, each short.
    await pause();
  } catch {
    // The whole work is read all the same, and says what is wrong with it.
    return null;
  }
  if (!first || serial !== openSerial) return null;
  store.currentWork = null;
  for (const part of heldWhileOpening()) part.inert = true;
  resetProject(first);
  navigate('Editor');
  setMap(false, writing && first.mode !== 'animation');
  status('Opening…');
  return first;
}

function endFirstLook() {
  for (const part of heldWhileOpening()) part.inert = false;
}

// A copy shares nothing with its source (a starter or an opened file). When the
// record cannot be stored nothing changes and nothing opens.
export async function addWork(project, writing = false) {
  const record = uuidRecord(copyDocument(project));
  try {
    await storeWork(record);
  } catch {
    toast('Could not save a new project. Check the available space on this device.');
    return null;
  }
  store.library.unshift(record);
  await editWork(record, writing, record.data);
  return record;
}

// The record whose question is on screen.
let asking = null;

// Another window stored the work open here after this window read it. Nothing
// of either is lost: this window shows the stored version, or keeps its own
// as a new work. Until one is chosen, every edit asks again.
export function workChangedElsewhere(record) {
  if (record !== store.currentWork || shell.page !== 'Editor') return;
  if (asking === record && $('modal').open) return;
  asking = record;
  const body = dialog('Changed in another window');
  body.append(el('p', 'dialog-note',
    `“${record.title}” was saved in another window after it was opened here, so the changes made here were not saved over it.`));
  const row = el('div', 'dialog-buttons');
  row.append(
    btn('Keep mine as a copy', () => {
      const mine = copyDocument(editor.project);
      dismiss();
      mine.title = `${mine.title} (copy)`;
      addWork(mine, editor.writerMode);
    }),
    btn('Show the newer version', () => {
      dismiss();
      editWork(record, editor.writerMode);
    }, 'primary'),
  );
  body.append(row);
  status('Changed in another window', true);
}

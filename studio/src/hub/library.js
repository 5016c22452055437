// The open owner's library in the editor: opening a record, and adding a copy
// as a new record that then opens.
import { copyDocument } from '../document/project.js';
import { toast } from '../shell/notices.js';
import { navigate } from '../shell/nav.js';
import { store, storeWork, uuidRecord } from '../shell/storage.js';
import { prepare, releaseFrameImages } from '../desk/pictures.js';
import { resetProject } from '../story/scenes.js';
import { setMap } from '../story/views.js';

// Only the latest of overlapping openings reaches the editor.
let openSerial = 0;

// Opens a library record in the editor: stories in the writing view unless told
// otherwise, animations always on the drawing desk. Resolves true when it opened.
export async function editWork(record, writing = record.data.mode !== 'animation') {
  const serial = ++openSerial;
  const project = record.data;
  document.body.classList.remove('branches-open');
  releaseFrameImages(project, store.library.map((r) => r.data));
  try {
    await prepare(project);
  } catch {
    // The record does not become current and the hub stays as it was.
    if (serial === openSerial) toast('Could not open this project.');
    return false;
  }
  if (serial !== openSerial) return false;
  store.currentWork = record;
  resetProject(project);
  navigate('Editor');
  setMap(false, writing && project.mode !== 'animation');
  return true;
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
  await editWork(record, writing);
  return record;
}

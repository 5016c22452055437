// Adding works to the open owner's library: a copy stored as a new record, then
// opened in the editor.
import { copyDocument } from '../document/project.js';
import { toast } from '../shell/notices.js';
import { store, storeWork, uuidRecord } from '../shell/storage.js';
import { editWork } from './works.js';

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

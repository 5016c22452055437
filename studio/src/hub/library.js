// Adding works to the open owner's library.
import { copyDocument } from '../document/project.js';
import { toast } from '../shell/notices.js';
import { store, storeWork, uuidRecord } from '../shell/storage.js';

// A copy shares nothing with its source (a starter or an opened file).
export async function addWork(project) {
  const record = uuidRecord(copyDocument(project));
  try {
    await storeWork(record);
  } catch {
    toast('Could not save a new project. Check the available space on this device.');
    return null;
  }
  store.library.unshift(record);
  return record;
}

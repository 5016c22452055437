// Saving the open work, adding new works and opening stored ones. Edits are
// written a moment after the last change (and at least every MOST_WAIT ms while
// changes keep coming), at once when the page is hidden, closed or left for
// another screen, and one write at a time. A write packs only the frames that
// changed, and never replaces a newer revision that another window stored.
import { status, toast } from './notices.js';
import { onLeave } from './hooks.js';
import { store, providers, storedParts, partsOf } from './storage.js';
import { createPacker, unpacking, firstFrame, inFirstFrame } from '../document/packing.js';

// A pause in the changes this long writes them.
const QUIET_WAIT = 250;
// Changes that keep coming are written at least this often.
const MOST_WAIT = 600;
// A long work is put together in steps of this many milliseconds.
const STEP_BUDGET = 10;
// A work of more parts than this shows its first look while the rest is read.
const FIRST_LOOK_OVER = 48;
// Parts are read back a few per request, so no single answer holds a long
// work; the count follows how long the last answer took to take apart (parts
// range from a line of text to a frame of thousands of points).
const READ_FIRST = 8;
const READ_SLICE = 8;
const READ_MOST = 256;

const packer = createPacker();

// A write counts as stored only once it is on the disk: the browser otherwise
// keeps recent writes in memory for a while, and a crash would take them.
const onDisk = { durability: 'strict' };

// Record -> Map path -> text: the parts storage holds for each work this window
// read or wrote, so a save writes only the parts that differ.
const written = new WeakMap();

// The record with changes not yet written, and when the first of them came.
let dirty = null;
let firstChange = 0;
let timer = 0;
// The write in flight, if any.
let writing = null;

// Called after every change to the open work. Only the latest save's outcome reaches the user.
export function save() {
  ++store.saveSerial;
  const work = store.currentWork;
  if (!work) return;
  // The in-memory record is the one shelves show, so it takes the edit even when
  // the database cannot.
  work.data = providers.openWork();
  work.updated = Date.now();
  if (!store.db) {
    describeNow(work);
    status('Export to save', true);
    return;
  }
  if (work.conflicted) {
    providers.conflict(work, work.conflicted);
    return;
  }
  status('Saving…');
  const now = Date.now();
  if (!dirty) firstChange = now;
  dirty = work;
  clearTimeout(timer);
  timer = setTimeout(flushSaves, Math.max(0, Math.min(QUIET_WAIT, firstChange + MOST_WAIT - now)));
}

// Writes what is waiting now; resolves when it is stored (or has failed).
export async function flushSaves() {
  clearTimeout(timer);
  timer = 0;
  // The card in memory is brought up to date at once, for the screen that follows.
  if (dirty) describeNow(dirty);
  while (writing) await writing;
  if (!dirty) return;
  const record = dirty;
  dirty = null;
  writing = writeRecord(record, store.saveSerial);
  try {
    await writing;
  } finally {
    writing = null;
  }
}

function describeNow(record) {
  // Home shows the card in memory at once, whatever the database does.
  const card = providers.describe(record.data, true);
  Object.assign(record, card);
}

// Puts rows one after another, each from the success of the one before: the
// browser copies a row when it is put, so a new work of many pictures would
// otherwise hold the page for the whole copy. The transaction stays open all along.
function putInTurn(store, rows) {
  let at = 0;
  const next = () => {
    if (at < rows.length) store.put(rows[at++]).onsuccess = next;
  };
  next();
}

// Queues in tx the writes that bring the stored parts of record to `next`.
function putChanges(tx, record, next) {
  const parts = tx.objectStore('parts');
  const before = written.get(record);
  // Parts of unknown age are all replaced.
  if (!before) parts.delete(partsOf(record));
  for (const path of before?.keys() ?? []) {
    if (!next.parts.has(path)) parts.delete([record.owner, record.id, path]);
  }
  const rows = [next.root];
  for (const [path, text] of next.parts) {
    if (before?.get(path) !== text) rows.push({ owner: record.owner, id: record.id, path, text });
  }
  putInTurn(parts, rows);
}

function writeRecord(record, serial) {
  const latest = () => serial === store.saveSerial && !dirty;
  return new Promise((resolve) => {
    let next;
    let tx;
    try {
      describeNow(record);
      next = storedParts(record, record.data, packer);
      tx = store.db.transaction(['works', 'parts'], 'readwrite', onDisk);
    } catch {
      if (tx) try { tx.abort(); } catch { /* already finished */ }
      if (latest()) {
        status('Export to save', true);
        toast('Device storage is unavailable. Use Export project to keep a copy.');
      }
      resolve();
      return;
    }
    const works = tx.objectStore('works');
    let newer = null;
    const read = works.get([record.owner, record.id]);
    read.onsuccess = () => {
      const stored = read.result;
      // Another window stored a later revision: leave it, and say so here.
      if (stored && Number(stored.revision) > (record.revision ?? 0)) {
        newer = stored;
        tx.abort();
        return;
      }
      works.put(next.card);
      putChanges(tx, record, next);
    };
    tx.oncomplete = () => {
      record.revision = next.card.revision;
      written.set(record, next.parts);
      delete record.unsaved;
      if (latest()) status('Saved locally');
      resolve();
    };
    let ended = false;
    // A failed request raises error and then abort; report once.
    tx.onerror = tx.onabort = () => {
      if (ended) return;
      ended = true;
      if (newer) {
        // The stored card, until this window reads the work again.
        record.conflicted = newer;
        status('Changed in another window', true);
        providers.conflict(record, newer);
      } else {
        // The edits live on in memory, and the next save tries again.
        record.unsaved = true;
        if (latest()) {
          status('Export to save', true);
          toast('Device storage is full or unavailable. Export your project to keep a copy.');
        }
      }
      resolve();
    };
  });
}

// Stores a new record (revision 1) whose work is record.data; rejects when it cannot.
export function storeWork(record) {
  describeNow(record);
  if (!store.db) return Promise.resolve();
  const next = storedParts(record, record.data, packer);
  return new Promise((resolve, reject) => {
    const tx = store.db.transaction(['works', 'parts'], 'readwrite', onDisk);
    tx.objectStore('works').put(next.card);
    putChanges(tx, record, next);
    tx.oncomplete = () => {
      record.revision = next.card.revision;
      written.set(record, next.parts);
      resolve();
    };
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('The write was cancelled.'));
  });
}

// The card and the packed work as stored now, read in one transaction a batch
// of parts at a time.
function readParts(record) {
  return new Promise((resolve, reject) => {
    const tx = store.db.transaction(['works', 'parts'], 'readonly');
    const card = tx.objectStore('works').get([record.owner, record.id]);
    const parts = tx.objectStore('parts');
    const rows = [];
    let count = READ_FIRST;
    const batch = (range) => {
      const request = parts.getAll(range, count);
      request.onsuccess = () => {
        const start = performance.now();
        const { result } = request;
        rows.push(...result);
        if (result.length < count) return;
        const took = Math.max(1, performance.now() - start);
        count = Math.round(Math.min(READ_MOST, count * 2, Math.max(1, (count * READ_SLICE) / took)));
        const last = result.at(-1).path;
        batch(IDBKeyRange.bound([record.owner, record.id, last], [record.owner, record.id, '\uffff'], true));
      };
    };
    batch(partsOf(record));
    tx.oncomplete = () => {
      const texts = new Map(rows.map((row) => [row.path, row.text]));
      const root = rows.find((row) => row.path === '');
      const packed = root && { head: root.head, parts: new Map(root.paths.map((path) => [path, texts.get(path)])) };
      resolve({ card: card.result, packed });
    };
    tx.onerror = tx.onabort = () => reject(tx.error ?? new Error('The work could not be read.'));
  });
}

// A turn for the page between pieces of long work, so input and drawing get
// in; a timer where the browser has no yield.
export const pause = () => globalThis.scheduler?.yield?.() ?? new Promise((resolve) => setTimeout(resolve, 0));

// Runs a step-wise job a few milliseconds at a time, so the page stays responsive.
async function inSteps(steps) {
  for (;;) {
    const end = performance.now() + STEP_BUDGET;
    for (;;) {
      const step = steps.next();
      if (step.done) return step.value;
      if (performance.now() >= end) break;
    }
    await pause();
  }
}

// The stored work of a record, as stored now (another window may have saved it
// since this one listed it). Without a database, the work kept in memory.
export async function loadWork(record) {
  // Edits that storage refused are newer than anything stored.
  if (record.unsaved && record.data) return record.data;
  if (!store.db) {
    if (!record.data) throw new Error('The work is not in memory.');
    return record.data;
  }
  const { card, packed } = await readParts(record);
  if (!card || !packed || [...packed.parts.values()].some((text) => text === undefined)) {
    throw new Error('The work is not stored whole.');
  }
  const project = await inSteps(unpacking(packed, packer));
  written.set(record, packed.parts);
  record.revision = Number(card.revision) || 0;
  record.conflicted = false;
  record.data = project;
  return project;
}

// The stored parts of a work's first look, read alone; null when the work has
// at most `fewest` parts, which are as quick to read whole.
function readFirstParts(record, fewest) {
  return new Promise((resolve, reject) => {
    const tx = store.db.transaction('parts', 'readonly');
    const parts = tx.objectStore('parts');
    const texts = new Map();
    let head = null;
    const root = parts.get([record.owner, record.id, '']);
    root.onsuccess = () => {
      if (!root.result || root.result.paths.length <= fewest) return;
      head = root.result.head;
      for (const path of root.result.paths.filter(inFirstFrame)) {
        const part = parts.get([record.owner, record.id, path]);
        part.onsuccess = () => { if (part.result) texts.set(path, part.result.text); };
      }
    };
    tx.oncomplete = () => resolve(head === null ? null : { head, parts: texts });
    tx.onerror = tx.onabort = () => reject(tx.error ?? new Error('The work could not be read.'));
  });
}

// The first frame of a stored work, for drawing its cover.
export async function readFirstFrame(record) {
  const packed = await readFirstParts(record, -1);
  if (!packed) throw new Error('The work is not stored.');
  return firstFrame(packed);
}

// A long work's first scene with its first frame, to show while the rest is
// read; null for a short work, one with unsaved edits, or without a database.
export async function readFirstLook(record) {
  if (!store.db || (record.unsaved && record.data)) return null;
  const packed = await readFirstParts(record, FIRST_LOOK_OVER);
  return packed && firstFrame(packed);
}

// Adds fields to a stored card, unless the work was saved again meanwhile.
export function storeCard(record, fields) {
  if (!store.db) return Promise.resolve();
  return new Promise((resolve) => {
    const tx = store.db.transaction('works', 'readwrite');
    const works = tx.objectStore('works');
    const read = works.get([record.owner, record.id]);
    read.onsuccess = () => {
      const stored = read.result;
      if (stored && stored.revision === record.revision) works.put({ ...stored, ...fields });
    };
    tx.oncomplete = tx.onerror = tx.onabort = () => resolve();
  });
}

// Only the open work keeps its document in memory; the rest are cards.
export function keepOnlyOpen(open) {
  for (const record of store.library) if (record !== open && store.db && !record.unsaved) delete record.data;
}

export function wireSaving() {
  // What the maker did is stored before the page goes away or moves on.
  onLeave(['pagehide', 'navigate'], () => {
    flushSaves();
  });
  // Also while a player takes the page's visibility changes for itself.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) flushSaves();
  });
}

// Sets (and with `drop`, removes) fields of a stored card whatever its
// revision: flags that no edit touches, such as published. Nothing happens when
// the work is not stored; rejects when the write fails.
export function setCardFields(record, fields, drop = []) {
  if (!store.db) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const tx = store.db.transaction('works', 'readwrite', onDisk);
    const works = tx.objectStore('works');
    const read = works.get([record.owner, record.id]);
    read.onsuccess = () => {
      if (!read.result) return;
      const card = { ...read.result, ...fields };
      for (const name of drop) delete card[name];
      works.put(card);
    };
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('The write was cancelled.'));
  });
}

// Moves every stored work of the owner `from` to the owner `to` in one
// transaction, so either all move or none: each card with `fields` set, under
// the id that rename(id, taken) gives (taken: `to` has a work of that id
// already), and its parts one row at a time. Resolves with the number moved.
export function moveWorks(from, to, rename, fields) {
  return new Promise((resolve, reject) => {
    const tx = store.db.transaction(['works', 'parts'], 'readwrite', onDisk);
    const works = tx.objectStore('works');
    const parts = tx.objectStore('parts');
    let moved = 0;
    const moveParts = (card, id) => {
      const walk = parts.openCursor(partsOf(card));
      walk.onsuccess = () => {
        const cursor = walk.result;
        if (!cursor) return;
        parts.put({ ...cursor.value, owner: to, id });
        cursor.delete();
        cursor.continue();
      };
    };
    const walk = works.index('owner').openCursor(IDBKeyRange.only(from));
    walk.onsuccess = () => {
      const cursor = walk.result;
      if (!cursor) return;
      const card = cursor.value;
      const probe = works.get([to, card.id]);
      probe.onsuccess = () => {
        const id = rename(card.id, probe.result !== undefined);
        works.put({ ...card, ...fields, owner: to, id });
        moveParts(card, id);
        cursor.delete();
        moved++;
        cursor.continue();
      };
    };
    tx.oncomplete = () => resolve(moved);
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('The move was cancelled.'));
  });
}

// Stores a work that arrived from elsewhere unless a work of its key is stored
// already: resolves null when stored, else the stored card, which wins.
export function storeUnlessStored(record) {
  describeNow(record);
  const next = storedParts(record, record.data, packer);
  return new Promise((resolve, reject) => {
    const tx = store.db.transaction(['works', 'parts'], 'readwrite', onDisk);
    const works = tx.objectStore('works');
    let stored = null;
    const read = works.get([record.owner, record.id]);
    read.onsuccess = () => {
      if (read.result) {
        stored = read.result;
        return;
      }
      works.put(next.card);
      putChanges(tx, record, next);
    };
    tx.oncomplete = () => {
      if (!stored) {
        record.revision = next.card.revision;
        written.set(record, next.parts);
      }
      resolve(stored);
    };
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('The write was cancelled.'));
  });
}

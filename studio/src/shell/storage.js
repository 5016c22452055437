// Device storage: the works and profiles of every owner in IndexedDB, with an
// in-memory stand-in for the life of the page when the database is missing,
// refused or blocked. What it needs of the features (the open work, the signed-in
// account, what a work's card shows) is handed to it by connectStorage.
//
// Version 3 keeps each work as a small card in `works` (what Home and the
// shelves show, with the work's revision) and the work itself in `parts`: its
// head under the path "" and every big piece (a frame, a picture, a long text)
// under its own path, so a save writes only the pieces that changed. Start-up
// reads only the cards. Version 2 kept whole works
// in `library`; upgrading moves them, and a record that cannot be moved (damaged
// by an older page or a disk fault) stays there untouched.
import { readSession } from './local.js';
import { toast } from './notices.js';
import { valid, uid } from '../document/project.js';
import { createPacker } from '../document/packing.js';

const dbName = 'ovalune-studio';
const dbVersion = 3;
const guestOwner = 'device';
const developerOwner = 'local:developer';

/* global OVALUNE_DEVELOPER_BUILD */
// Adds the developer tools; on unless the build turns it off.
export const developerBuild = typeof OVALUNE_DEVELOPER_BUILD === 'undefined' ? true : Boolean(OVALUNE_DEVELOPER_BUILD);

const readDeveloperLogin = () => developerBuild && readSession('ovalune.dev') === 'on';

export const providers = {
  // The Project open in the editor, which save stores into the current record.
  openWork: () => null,
  // The signed-in session and the community's address, for the owner key.
  account: () => ({ session: null, serviceUrl: '' }),
  // What a work's card shows: { title, mode, stats, cover, coverText }; without
  // pictures (while upgrading) the cover is left for later.
  describe: (project) => ({ title: project.title, mode: project.mode, stats: '', cover: '', coverText: '' }),
  // Another window saved the open work after it was opened here.
  conflict: () => {},
};

export function connectStorage(given) {
  Object.assign(providers, given);
}

export const store = {
  db: null,
  owner: guestOwner,
  profile: null,
  library: [],
  currentWork: null,
  // Every library loaded and every profile stored this page's life, by owner key.
  volatileLibraries: new Map(),
  volatileProfiles: new Map(),
  saveSerial: 0,
  developerLogin: readDeveloperLogin(),
};

// Opening. Resolves in every case; store.db stays null when storage is unavailable.
export function setupStorage(factory) {
  askPersistence();
  return new Promise((resolve) => {
    let request;
    try {
      // Reading indexedDB itself can throw where storage is forbidden.
      request = (factory ?? globalThis.indexedDB).open(dbName, dbVersion);
    } catch {
      resolve();
      return;
    }
    request.onupgradeneeded = (event) => upgrade(request.result, request.transaction, event.oldVersion);
    // A blocked opening may still succeed once the other copy closes; saving works from then on.
    request.onsuccess = () => {
      adopt(request.result);
      resolve();
    };
    request.onerror = () => resolve();
    request.onblocked = () => resolve();
  });
}

function askPersistence() {
  try {
    globalThis.navigator?.storage?.persist?.()?.catch?.(() => {});
  } catch {
    // Persistence is a courtesy; the page works without it.
  }
}

function adopt(db) {
  store.db = db;
  // Let another copy of the page upgrade; our later writes then fail and are reported.
  db.onversionchange = () => db.close();
}

const keyed = { keyPath: ['owner', 'id'] };

function upgrade(db, tx, oldVersion) {
  const names = db.objectStoreNames;
  if (!names.contains('library')) db.createObjectStore('library', keyed).createIndex('owner', 'owner', { unique: false });
  if (!names.contains('profiles')) db.createObjectStore('profiles');
  if (!names.contains('works')) db.createObjectStore('works', keyed).createIndex('owner', 'owner', { unique: false });
  if (!names.contains('parts')) db.createObjectStore('parts', { keyPath: ['owner', 'id', 'path'] });
  if (oldVersion < 2 && names.contains('projects')) migrateSingleProject(tx);
  if (oldVersion === 2) migrateLibrary(tx);
}

// The parts of a work record as the two stores keep them, revision 1 onwards.
export function storedParts(record, project, packer, describe = providers.describe) {
  const { owner, id, updated, published = false, pendingTransfer } = record;
  const card = { owner, id, updated, published, ...describe(project), revision: (record.revision ?? 0) + 1 };
  if (pendingTransfer) card.pendingTransfer = true;
  const { head, parts } = packer.pack(project);
  // The head names every part, so a lost one is noticed when the work is read.
  const root = { owner, id, path: '', head, paths: [...parts.keys()] };
  return { card, root, parts };
}

// The range of keys of one work's parts.
export function partsOf(record) {
  return IDBKeyRange.bound([record.owner, record.id, ''], [record.owner, record.id, '\uffff']);
}

// Pictures cannot be drawn while the database upgrades; the cards' covers come later.
const describeWithoutCover = (project) => providers.describe(project, false);

function putParts(tx, record, project) {
  const { card, root, parts } = storedParts(record, project, createPacker(), describeWithoutCover);
  tx.objectStore('works').put(card);
  const store = tx.objectStore('parts');
  store.put(root);
  for (const [path, text] of parts) store.put({ owner: record.owner, id: record.id, path, text });
}

// The single-project storage of version 1 becomes one guest work; the old store stays.
function migrateSingleProject(tx) {
  const read = tx.objectStore('projects').get('current');
  read.onsuccess = () => {
    let project = read.result;
    try {
      if (!valid(project)) project = null;
    } catch {
      project = null;
    }
    if (project) putParts(tx, { owner: guestOwner, id: uid(), updated: Date.now(), published: false }, project);
  };
  // An unreadable old project is dropped rather than costing the whole database.
  read.onerror = (event) => event.preventDefault();
}

// Whole version-2 records move into the two stores, one by one in the same
// upgrade, so either all that can move have moved or the database stays at
// version 2. A record that cannot be packed is left where it is.
function migrateLibrary(tx) {
  const walk = tx.objectStore('library').openCursor();
  walk.onsuccess = () => {
    const cursor = walk.result;
    if (!cursor) return;
    const record = cursor.value;
    let moved = false;
    if (readable(record)) {
      try {
        putParts(tx, record, record.data);
        moved = true;
      } catch {
        // Left for the library's damaged list.
      }
    }
    if (moved) cursor.delete();
    cursor.continue();
  };
}

// A work whose record has what packing needs: a document with scenes of frames.
function readable(record) {
  const data = record?.data;
  return Boolean(data) && typeof data === 'object' && typeof record.id === 'string'
    && Array.isArray(data.scenes) && data.scenes.length > 0
    && data.scenes.every((s) => s && Array.isArray(s.frames));
}

// Runs one request in a read-only transaction; without a database gives fallback.
export function queryStore(name, action, fallback) {
  if (!store.db) return Promise.resolve(fallback);
  return new Promise((resolve, reject) => {
    const request = action(store.db.transaction(name, 'readonly').objectStore(name));
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Runs action in a read-write transaction and settles when it commits or fails.
export function writeStore(name, action) {
  if (!store.db) return Promise.resolve();
  return new Promise((resolve, reject) => {
    // Profiles and new works count as stored only once they are on the disk.
    const tx = store.db.transaction(name, 'readwrite', { durability: 'strict' });
    tx.oncomplete = () => resolve();
    tx.onerror = (event) => reject(tx.error ?? event.target.error);
    tx.onabort = () => reject(tx.error ?? new Error('The write was cancelled.'));
    try {
      action(tx.objectStore(name));
    } catch (error) {
      // Nothing half-written: drop whatever the action managed to queue.
      try { tx.abort(); } catch { /* already finished */ }
      throw error;
    }
  });
}

// The cards of an owner's works; without a database the owner's in-memory library.
export function getLibrary(ownerKey) {
  return queryStore('works', (s) => s.index('owner').getAll(ownerKey), store.volatileLibraries.get(ownerKey) ?? []);
}

// Records of the owner that an older page left in the version-2 store and that
// could not be moved: named to the user, never changed.
function getDamaged(ownerKey) {
  return queryStore('library', (s) => s.index('owner').getAll(ownerKey), []);
}

export function storeProfile() {
  store.volatileProfiles.set(store.owner, store.profile);
  return writeStore('profiles', (s) => s.put(store.profile, store.owner));
}

// A version-4 UUID in lower-case 8-4-4-4-12 form.
export function uuid() {
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function uuidRecord(data) {
  return { owner: store.owner, id: uuid(), updated: Date.now(), published: false, data };
}

// The developer login has its own test library whatever session exists; a session
// of another community leaves the guest library open.
export function computeOwner({ developerLogin, session, serviceUrl }) {
  if (developerLogin) return developerOwner;
  if (session?.id && serviceUrl && session.host === serviceUrl) return `${serviceUrl}|${session.id}`;
  return guestOwner;
}

export function ownerKey() {
  return computeOwner({ developerLogin: store.developerLogin, ...providers.account() });
}

export function defaultProfile(developer) {
  return {
    name: developer ? 'Studio tester' : 'Ovalune artist',
    bio: '',
    banner: '',
    tutorials: {},
    setup: Boolean(developer),
  };
}

// Loads the owner's profile and the cards of the library. Storage errors fail
// the load; damaged records of an older page are named and left alone.
export async function loadAccount() {
  const owner = ownerKey();
  store.owner = owner;
  const stored = store.db ? await queryStore('profiles', (s) => s.get(owner)) : store.volatileProfiles.get(owner);
  const profile = stored ?? defaultProfile(owner === developerOwner);
  const library = await getLibrary(owner);
  const damaged = await getDamaged(owner);
  store.volatileLibraries.set(owner, library);
  library.sort((a, b) => (Number(b.updated) || 0) - (Number(a.updated) || 0));
  store.profile = profile;
  store.library = library;
  store.currentWork = library[0] ?? null;
  if (damaged.length) toast(damagedSentence(damaged));
}

function damagedName(record) {
  const title = record?.data?.title;
  if (typeof title === 'string' && title.trim()) return `“${title.trim()}”`;
  const when = Number(record?.updated);
  return Number.isFinite(when) && when > 0
    ? `the work saved on ${new Date(when).toLocaleDateString(undefined, { dateStyle: 'medium' })}`
    : 'a work without a title';
}

export function damagedSentence(records) {
  const names = records.map(damagedName);
  const list = names.length === 1 ? names[0] : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
  return `${names.length === 1 ? 'One work' : `${names.length} works`} could not be read and ${names.length === 1 ? 'was' : 'were'} left as stored: ${list}.`;
}

export async function markTutorial(key) {
  if (!store.profile) return;
  store.profile.tutorials = { ...store.profile.tutorials, [key]: true };
  try {
    await storeProfile();
  } catch {
    toast('Could not save tutorial preference.');
  }
}

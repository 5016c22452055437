// Device storage: the works and profiles of every owner in IndexedDB, with an
// in-memory stand-in for the life of the page when the database is missing,
// refused or blocked. What it needs of the features (the open work, the signed-in
// account, decoding a work's covers) is handed to it by connectStorage.
import { readSession } from './local.js';
import { toast, status } from './notices.js';
import { valid, uid } from '../document/project.js';

const dbName = 'ovalune-studio';
const dbVersion = 2;
const guestOwner = 'device';
const developerOwner = 'local:developer';

/* global OVALUNE_DEVELOPER_BUILD */
// Adds the developer tools; on unless the build turns it off.
export const developerBuild = typeof OVALUNE_DEVELOPER_BUILD === 'undefined' ? true : Boolean(OVALUNE_DEVELOPER_BUILD);

const readDeveloperLogin = () => developerBuild && readSession('ovalune.dev') === 'on';

const providers = {
  // The Project open in the editor, which save stores into the current record.
  openWork: () => null,
  // The signed-in session and the community's address, for the owner key.
  account: () => ({ session: null, serviceUrl: '' }),
  // Decodes what a work's cover shows before the library is shown.
  prepareCovers: async () => {},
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

function upgrade(db, tx, oldVersion) {
  if (!db.objectStoreNames.contains('library')) {
    db.createObjectStore('library', { keyPath: ['owner', 'id'] }).createIndex('owner', 'owner', { unique: false });
  }
  if (!db.objectStoreNames.contains('profiles')) db.createObjectStore('profiles');
  if (oldVersion < 2 && db.objectStoreNames.contains('projects')) migrateSingleProject(tx);
}

// The single-project storage of version 1 becomes one guest record; the old store stays.
function migrateSingleProject(tx) {
  const read = tx.objectStore('projects').get('current');
  read.onsuccess = () => {
    let project = read.result;
    try {
      if (!valid(project)) project = null;
    } catch {
      project = null;
    }
    if (project) tx.objectStore('library').put({ owner: guestOwner, id: uid(), updated: Date.now(), data: project });
  };
  // An unreadable old project is dropped rather than costing the whole database.
  read.onerror = (event) => event.preventDefault();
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
    const tx = store.db.transaction(name, 'readwrite');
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

export function storeWork(record) {
  return writeStore('library', (s) => s.put(record));
}

export function getLibrary(ownerKey) {
  return queryStore('library', (s) => s.index('owner').getAll(ownerKey), store.volatileLibraries.get(ownerKey) ?? []);
}

export function storeProfile() {
  store.volatileProfiles.set(store.owner, store.profile);
  return writeStore('profiles', (s) => s.put(store.profile, store.owner));
}

// Stores the open work whole. Only the latest save's outcome reaches the user.
export function save() {
  const serial = ++store.saveSerial;
  const work = store.currentWork;
  if (!work) return;
  // The in-memory record is the one shelves show, so it takes the edit even when
  // the database cannot.
  work.data = providers.openWork();
  work.updated = Date.now();
  if (!store.db) {
    status('Export to save', true);
    return;
  }
  let tx;
  try {
    tx = store.db.transaction('library', 'readwrite');
    tx.objectStore('library').put(work);
  } catch {
    if (tx) try { tx.abort(); } catch { /* already finished */ }
    status('Export to save', true);
    toast('Device storage is unavailable. Use Export project to keep a copy.');
    return;
  }
  status('Saving…');
  const latest = () => serial === store.saveSerial;
  let failed = false;
  tx.oncomplete = () => {
    if (latest()) status('Saved locally');
  };
  // A failed request raises error and then abort; report once.
  tx.onerror = tx.onabort = () => {
    if (failed) return;
    failed = true;
    if (!latest()) return;
    status('Export to save', true);
    toast('Device storage is full or unavailable. Export your project to keep a copy.');
  };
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

// Loads the owner's profile and library. Storage errors fail the load; a cover
// that cannot be decoded only costs that cover.
export async function loadAccount() {
  const owner = ownerKey();
  store.owner = owner;
  const stored = store.db ? await queryStore('profiles', (s) => s.get(owner)) : store.volatileProfiles.get(owner);
  const profile = stored ?? defaultProfile(owner === developerOwner);
  const library = await getLibrary(owner);
  store.volatileLibraries.set(owner, library);
  for (const record of library) {
    try {
      await providers.prepareCovers(record.data);
    } catch {
      // The shelf shows this work without its cover.
    }
  }
  library.sort((a, b) => (Number(b.updated) || 0) - (Number(a.updated) || 0));
  store.profile = profile;
  store.library = library;
  store.currentWork = library[0] ?? null;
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

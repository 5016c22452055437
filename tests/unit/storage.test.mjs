// Device storage: local-storage access, identifiers, owner keys, and the
// in-memory library used when the database is missing or blocked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { standIns } from './stand-ins.mjs';
import { readLocal, writeLocal } from '../../studio/src/shell/local.js';

function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
    map,
  };
}

// storage.js and the account module reach into the notices, navigation,
// document and transfer modules; these small stand-ins record what they ask of them.
const stand_ins = {
  '/notices.js': 'export const toast = (m) => globalThis.seen.toasts.push(m); export const status = (m, e = false) => globalThis.seen.statuses.push([m, e]);',
  '/nav.js': 'export const navigate = (d) => globalThis.seen.navigations.push(d); export const renderHub = () => {}; export const shell = { page: "Home" };',
  '/document/project.js': 'export const valid = () => true; export const uid = () => "short";',
  // The claim and backup of guest drafts have browser tests of their own.
  '/transfer.js': 'export const claimAtLoad = async () => 0; export const claimToast = () => ""; export const refreshTransfers = () => {};',
};
standIns('/studio/src/', stand_ins);

const seen = {
  toasts: [], statuses: [], navigations: [], prepared: [], conflicts: [],
  editor: { project: { title: 'Working copy' } },
  prepare: async (project, coversOnly) => {
    seen.prepared.push([project, coversOnly]);
    if (project.broken) throw new Error('undecodable picture');
  },
};
globalThis.seen = seen;
// Key ranges as plain data: the stand-in databases below only record them.
globalThis.IDBKeyRange = { bound: (lower, upper, lowerOpen = false) => ({ lower, upper, lowerOpen }) };
globalThis.localStorage = memoryStorage();
globalThis.sessionStorage = memoryStorage({ 'ovalune.dev': 'on' });
const storage = await import('../../studio/src/shell/storage.js');
const { net, accountActive, isConfigured } = await import('../../studio/src/online/connection.js');
const account = await import('../../studio/src/online/account.js');
const saving = await import('../../studio/src/shell/saving.js');
const { store } = storage;
// Wired as the page wires it: the open work, the account, its card, and what
// the page does when another window stored the work first.
storage.connectStorage({
  openWork: () => seen.editor.project,
  account: account.accountSource,
  describe: (project) => ({ title: project.title, mode: 'story', stats: 'Story · 1 scene', cover: '', coverText: 'text' }),
  conflict: (record, stored) => seen.conflicts.push([record.id, stored.revision]),
});
seen.signInState = account.signInState;

function resetSeen() {
  for (const list of ['toasts', 'statuses', 'navigations', 'prepared', 'conflicts']) seen[list].length = 0;
}

test('readLocal falls back on anything that is not a stored value', () => {
  const cases = [
    { name: 'missing', stored: undefined, want: 'fb' },
    { name: 'cleared', stored: 'null', want: 'fb' },
    { name: 'bad JSON', stored: '{"a":', want: 'fb' },
    { name: 'false', stored: 'false', want: false },
    { name: 'zero', stored: '0', want: 0 },
    { name: 'empty string', stored: '""', want: '' },
    { name: 'object', stored: '{"a":[1]}', want: { a: [1] } },
  ];
  for (const { name, stored, want } of cases) {
    globalThis.localStorage = memoryStorage(stored === undefined ? {} : { 'ovalune.thing': stored });
    assert.deepEqual(readLocal('thing', 'fb'), want, name);
  }
  globalThis.localStorage = { getItem() { throw new Error('denied'); } };
  assert.equal(readLocal('thing', 'fb'), 'fb', 'storage that throws');
  delete globalThis.localStorage;
  assert.equal(readLocal('thing', 'fb'), 'fb', 'no storage at all');
});

test('writeLocal stores JSON under the prefix and lets failures through', () => {
  const local = memoryStorage();
  globalThis.localStorage = local;
  writeLocal('claim', 'device');
  assert.equal(local.map.get('ovalune.claim'), '"device"');
  writeLocal('claim', null);
  assert.equal(local.map.get('ovalune.claim'), 'null');
  assert.equal(readLocal('claim', 'none'), 'none', 'null clears the value');
  globalThis.localStorage = { setItem() { throw new Error('quota'); } };
  assert.throws(() => writeLocal('claim', 'x'), /quota/);
  globalThis.localStorage = memoryStorage();
});

test('uuid gives version-4 identifiers in 8-4-4-4-12 form', () => {
  const ids = new Set();
  for (let i = 0; i < 2000; i += 1) {
    const id = storage.uuid();
    assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    ids.add(id);
  }
  assert.equal(ids.size, 2000);
});

test('uuid keeps the random low bits of bytes 6 and 8', () => {
  const real = globalThis.crypto.getRandomValues.bind(globalThis.crypto);
  globalThis.crypto.getRandomValues = (bytes) => bytes.fill(0xff);
  try {
    assert.equal(storage.uuid(), 'ffffffff-ffff-4fff-bfff-ffffffffffff');
    globalThis.crypto.getRandomValues = (bytes) => bytes.fill(0);
    assert.equal(storage.uuid(), '00000000-0000-4000-8000-000000000000');
  } finally {
    globalThis.crypto.getRandomValues = real;
  }
});

test('owner keys: developer, then a session of this community, else the guest', () => {
  const url = 'https://abc.example.co';
  const session = { id: 'u1', host: url };
  const cases = [
    { name: 'developer wins over a session', input: { developerLogin: true, session, serviceUrl: url }, want: 'local:developer' },
    { name: 'session of this community', input: { developerLogin: false, session, serviceUrl: url }, want: `${url}|u1` },
    { name: 'session of another community', input: { developerLogin: false, session: { id: 'u1', host: 'https://other.example.co' }, serviceUrl: url }, want: 'device' },
    { name: 'no session', input: { developerLogin: false, session: null, serviceUrl: url }, want: 'device' },
    { name: 'session without a user id', input: { developerLogin: false, session: { host: url }, serviceUrl: url }, want: 'device' },
    { name: 'not configured', input: { developerLogin: false, session: { id: 'u1', host: '' }, serviceUrl: '' }, want: 'device' },
  ];
  for (const { name, input, want } of cases) assert.equal(storage.computeOwner(input), want, name);
});

test('the developer login is read from session storage at load', () => {
  assert.equal(store.developerLogin, true);
});

test('an unbuilt connection counts as not configured', () => {
  assert.equal(isConfigured(), false);
  net.service = { url: 'https://abc.example.co', key: 'k', callback: '' };
  assert.equal(isConfigured(), true);
});

test('without a database a library loads from memory, newest first, and decodes nothing', async () => {
  resetSeen();
  store.developerLogin = false;
  net.session = null;
  const old = { owner: 'device', id: 'a', updated: 100, data: { title: 'old' } };
  const broken = { owner: 'device', id: 'b', updated: 300, data: { title: 'broken', broken: true } };
  const mid = { owner: 'device', id: 'c', updated: 200, data: { title: 'mid' } };
  store.volatileLibraries.set('device', [old, broken, mid]);
  await storage.loadAccount();
  assert.equal(store.owner, 'device');
  assert.deepEqual(store.library.map((r) => r.id), ['b', 'c', 'a']);
  assert.equal(store.currentWork, broken);
  assert.deepEqual(seen.prepared, [], 'cards show what was stored with them');
  assert.deepEqual(store.profile, storage.defaultProfile(false));
  assert.equal(store.profile.name, 'Ovalune artist');
  assert.equal(store.volatileProfiles.has('device'), false, 'the default profile is not stored until it changes');
});

test('the developer login opens its own library and profile whatever session exists', async () => {
  store.developerLogin = true;
  net.session = { id: 'u1', host: net.service.url };
  await storage.loadAccount();
  assert.equal(store.owner, 'local:developer');
  assert.deepEqual(store.library, []);
  assert.equal(store.currentWork, null);
  assert.equal(store.profile.name, 'Studio tester');
  assert.equal(store.profile.setup, true);
  assert.equal(accountActive(), false);
  store.developerLogin = false;
});

test('saving without a database keeps the edit in memory and asks for an export', () => {
  resetSeen();
  const record = storage.uuidRecord({ title: 'before' });
  record.updated = 5;
  store.currentWork = record;
  saving.save();
  assert.equal(record.data, seen.editor.project);
  assert.ok(record.updated > 5);
  assert.deepEqual(seen.statuses, [['Export to save', true]]);
});

// A database stand-in whose transactions the test answers and completes by hand.
function manualDatabase() {
  const transactions = [];
  return {
    transactions,
    transaction(names) {
      const tx = {
        names, puts: [], gets: [], deletes: [],
        objectStore: (name) => ({
          delete: (key) => tx.deletes.push({ name, key }),
          get(key) {
            const request = {};
            tx.gets.push({ name, key, request });
            return request;
          },
          // Each put succeeds at once, as soon as someone listens for it.
          put(value) {
            tx.puts.push({ name, value });
            return { set onsuccess(done) { done(); } };
          },
        }),
        abort() {
          tx.aborted = true;
          tx.onabort?.();
        },
      };
      transactions.push(tx);
      return tx;
    },
  };
}

// Answers the card read of a save's transaction with what another window stored.
function answer(tx, stored) {
  tx.gets[0].request.result = stored;
  tx.gets[0].request.onsuccess();
}

const storyDocument = { format: 'ovalune', version: 1, mode: 'story', title: 'Working copy', scenes: [{ id: 's', frames: [[]] }] };

test('edits close together are written once, and only the latest outcome reports', async () => {
  resetSeen();
  const db = manualDatabase();
  store.db = db;
  seen.editor.project = storyDocument;
  store.currentWork = { ...storage.uuidRecord(storyDocument), revision: 2 };
  try {
    saving.save();
    saving.save();
    saving.save();
    assert.equal(db.transactions.length, 0, 'nothing is written while changes keep coming');
    const flushed = saving.flushSaves();
    await Promise.resolve();
    const [tx] = db.transactions;
    assert.deepEqual(tx.names, ['works', 'parts']);
    answer(tx, { revision: 2 });
    // Parts written by no one known here are replaced whole: the head, then the frame.
    assert.deepEqual(tx.puts.map((p) => [p.name, p.value.revision ?? p.value.path]),
      [['works', 3], ['parts', ''], ['parts', 'scenes/0/frames/0']]);
    assert.equal(tx.puts[0].value.title, 'Working copy');
    assert.equal(tx.deletes.length, 1);
    tx.oncomplete();
    await flushed;
    assert.equal(db.transactions.length, 1);
    assert.equal(store.currentWork.revision, 3);
    assert.deepEqual(seen.statuses, [['Saving…', false], ['Saving…', false], ['Saving…', false], ['Saved locally', false]]);

    // The next save writes only what changed since: the head, not the frame.
    saving.save();
    const failing = saving.flushSaves();
    await Promise.resolve();
    answer(db.transactions[1], { revision: 3 });
    assert.deepEqual(db.transactions[1].puts.map((p) => p.value.path ?? p.name), ['works', '']);
    assert.deepEqual(db.transactions[1].deletes, []);
    db.transactions[1].onerror();
    db.transactions[1].onabort();
    await failing;
    assert.deepEqual(seen.statuses.at(-1), ['Export to save', true]);
    assert.deepEqual(seen.toasts, ['Device storage is full or unavailable. Export your project to keep a copy.']);
    assert.equal(store.currentWork.revision, 3, 'a failed write leaves the revision');
  } finally {
    store.db = null;
  }
});

test('a revision another window stored later is never written over', async () => {
  resetSeen();
  const db = manualDatabase();
  store.db = db;
  seen.editor.project = storyDocument;
  const record = { ...storage.uuidRecord(storyDocument), revision: 4 };
  store.currentWork = record;
  try {
    saving.save();
    const flushed = saving.flushSaves();
    await Promise.resolve();
    answer(db.transactions[0], { revision: 5 });
    await flushed;
    assert.equal(db.transactions[0].aborted, true);
    assert.deepEqual(db.transactions[0].puts, []);
    assert.deepEqual(seen.conflicts, [[record.id, 5]]);
    assert.deepEqual(seen.statuses.at(-1), ['Changed in another window', true]);
    assert.deepEqual(seen.toasts, []);
    // Until the maker chooses, every edit asks again and writes nothing.
    saving.save();
    await saving.flushSaves();
    assert.equal(db.transactions.length, 1);
    assert.equal(seen.conflicts.length, 2);
  } finally {
    store.db = null;
  }
});

test('a database that can no longer start a transaction is reported', async () => {
  resetSeen();
  store.db = { transaction() { throw new Error('closed'); } };
  seen.editor.project = storyDocument;
  store.currentWork = storage.uuidRecord(storyDocument);
  try {
    saving.save();
    await saving.flushSaves();
  } finally {
    store.db = null;
  }
  assert.deepEqual(seen.statuses, [['Saving…', false], ['Export to save', true]]);
  assert.deepEqual(seen.toasts, ['Device storage is unavailable. Use Export project to keep a copy.']);
});

test('entering on this device forgets the session and starts first-run setup', async () => {
  resetSeen();
  globalThis.sessionStorage = memoryStorage({ 'ovalune.devReplay': '1' });
  globalThis.localStorage = memoryStorage();
  net.session = { id: 'u1', host: net.service.url };
  seen.signInState.destination = 'Profile';
  await account.enterAccount(false);
  assert.equal(net.session, null);
  assert.equal(globalThis.localStorage.map.get('ovalune.session'), 'null');
  assert.equal(globalThis.sessionStorage.map.has('ovalune.devReplay'), false);
  assert.equal(store.owner, 'device');
  assert.deepEqual(seen.navigations, ['Setup']);
  assert.equal(seen.signInState.destination, 'Home');
});

test('signing in to a set-up account goes to the sign-in destination once', async () => {
  resetSeen();
  const owner = `${net.service.url}|u2`;
  store.volatileProfiles.set(owner, { ...storage.defaultProfile(false), setup: true });
  net.session = { id: 'u2', host: net.service.url };
  seen.signInState.destination = 'Profile';
  await account.enterAccount(true);
  assert.equal(store.owner, owner);
  assert.equal(accountActive(), true);
  assert.deepEqual(seen.navigations, ['Profile']);
  assert.equal(seen.signInState.destination, 'Home');
  net.session = { id: 'u2', host: 'https://other.example.co' };
  assert.equal(accountActive(), false, 'a session of another community is not active');
});

test('a seen tutorial is kept in the profile', async () => {
  resetSeen();
  await storage.markTutorial('home');
  assert.equal(store.profile.tutorials.home, true);
  assert.equal(store.volatileProfiles.get(store.owner), store.profile);
  assert.deepEqual(seen.toasts, []);
});

// An opening request whose events the test fires by hand.
function pendingFactory() {
  const request = {};
  return { request, open: (name, version) => Object.assign(request, { name, version }) };
}

test('opening: missing or refused storage resolves without a database', async () => {
  store.db = null;
  delete globalThis.indexedDB;
  await storage.setupStorage();
  assert.equal(store.db, null);
  await storage.setupStorage({ open() { throw new Error('SecurityError'); } });
  assert.equal(store.db, null);
  const failing = pendingFactory();
  const opened = storage.setupStorage(failing);
  failing.request.onerror();
  await opened;
  assert.equal(store.db, null);
});

test('opening: a blocked database that opens later is used, and closes for a newer copy', async () => {
  const factory = pendingFactory();
  const opened = storage.setupStorage(factory);
  assert.deepEqual([factory.request.name, factory.request.version], ['ovalune-studio', 3]);
  factory.request.onblocked();
  await opened;
  assert.equal(store.db, null, 'start-up goes on without storage');
  let closed = false;
  factory.request.result = { close() { closed = true; } };
  factory.request.onsuccess();
  assert.equal(store.db, factory.request.result);
  store.db.onversionchange();
  assert.equal(closed, true);
  store.db = null;
});

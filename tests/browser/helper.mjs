// Opens the built single-file studio from disk in Debian's Chromium, as the
// launcher does, with a fresh profile per call. Records every request the
// page makes besides loading itself; the page alone should make none.
import { mkdtempSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { unpack } from '../../studio/src/document/packing.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
// STUDIO_PAGE points the tests at a page built elsewhere (a second build folder).
export const pagePath = process.env.STUDIO_PAGE ?? join(root, 'build', 'studio.html');
export const pageUrl = pathToFileURL(pagePath).href;
const shots = join(root, 'build', 'test-shots');

const chromiumArgs = [
  '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// Most tests work with every editor control on show: the advanced working
// levels, unless the test brings preferences of its own or asks for the
// simple levels a new profile starts with.
function seededLocal(options) {
  const local = { ...options.local };
  if (!options.simple && !('ovalune.prefs' in local)) {
    local['ovalune.prefs'] = JSON.stringify({ writingLevel: 'advanced', animationLevel: 'advanced' });
  }
  return local;
}

/**
 * Starts a browser with a fresh profile. Options:
 *  - local: object of local-storage entries (full keys) written before load
 *  - session: object of session-storage entries written before load
 *  - noIndexedDB: remove IndexedDB before any page script runs
 *  - clock: install Playwright's clock before load (drive timers with page.clock);
 *    'paused' also stops it, so page timers run only through page.clock.runFor
 *  - reducedMotion: 'reduce' | 'no-preference'
 *  - viewport: { width, height }
 *  - profile: an existing profile folder to use again (it is then kept on close)
 *  - tours: leave the tours that start by themselves on screen (else each is
 *    skipped when it stands in the way of an action)
 *  - simple: keep a new profile's simple working levels (else the advanced
 *    ones are stored first, unless `local` brings preferences)
 */
export async function openStudio(options = {}) {
  if (!existsSync(pagePath)) throw new Error(`${pagePath} is missing: build first (cmake --build build)`);
  const ownProfile = !options.profile;
  const profile = options.profile ?? mkdtempSync(join(tmpdir(), 'ovalune-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    viewport: options.viewport ?? { width: 1280, height: 800 },
    reducedMotion: options.reducedMotion ?? 'no-preference',
  });
  const requests = [];
  context.on('request', (request) => {
    if (request.url() !== pageUrl) requests.push(request.url());
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));

  await page.addInitScript(
    ({ local, session, noIndexedDB }) => {
      if (noIndexedDB) {
        Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
      }
      // Seed storage once per profile, not on every reload.
      if (!sessionStorage.getItem('__seeded')) {
        for (const [k, v] of Object.entries(local ?? {})) localStorage.setItem(k, v);
        for (const [k, v] of Object.entries(session ?? {})) sessionStorage.setItem(k, v);
        sessionStorage.setItem('__seeded', '1');
      }
    },
    { local: seededLocal(options), session: options.session, noIndexedDB: options.noIndexedDB },
  );
  // Tours start by themselves on a profile's first visits; tests that are not
  // about them skip each one as a person would, as soon as it is in the way.
  if (!options.tours) {
    await page.addLocatorHandler(page.locator('.tour-card'), (card) => card.getByRole('button', { name: 'Skip tutorial' }).click());
  }
  if (options.clock) await page.clock.install();
  if (options.clock === 'paused') await page.clock.pauseAt(Date.now() + 1000);
  if (options.beforeLoad) await options.beforeLoad(page);
  if (options.load !== false) await page.goto(pageUrl);

  return {
    context,
    page,
    requests,
    errors,
    async screenshot(name) {
      mkdirSync(shots, { recursive: true });
      const file = join(shots, `${name}.png`);
      await page.screenshot({ path: file });
      return file;
    },
    profile,
    // Ends the browser at once, as a crash or a power cut does: no page events run.
    kill() {
      const pids = execFileSync('pgrep', ['-f', '--', `--user-data-dir=${profile}`]).toString().split('\n').filter(Boolean);
      for (const pid of pids) {
        try {
          process.kill(Number(pid), 'SIGKILL');
        } catch {
          // Gone already.
        }
      }
    },
    async close() {
      await context.close();
      if (ownProfile) rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Waits until the launch screen is gone (start-up and splash done). */
export async function started(page) {
  await page.waitForFunction(() => !document.body.classList.contains('launching'));
}

/**
 * Runs a test body with a studio; on failure a screenshot is kept under
 * build/test-shots. Always closes the browser.
 */
export async function withStudio(t, options, body) {
  const studio = await openStudio(options);
  try {
    await body(studio);
    if (studio.errors.length) throw studio.errors[0];
  } catch (error) {
    const name = t.fullName.replace(/[^\w-]+/g, '_').slice(0, 100);
    await studio.screenshot(`failed-${name}`).catch(() => {});
    throw error;
  } finally {
    await studio.close();
  }
}

/**
 * Every store of the studio's database as it is now: { version, stores: { name:
 * [{ key, value }] } }, or null when the database does not exist (it is not created).
 */
export async function readDatabase(page, name = 'ovalune-studio') {
  return page.evaluate(async (dbName) => {
    const known = await indexedDB.databases();
    if (!known.some((db) => db.name === dbName)) return null;
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open(dbName);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    try {
      const stores = {};
      for (const storeName of db.objectStoreNames) {
        stores[storeName] = await new Promise((resolve, reject) => {
          const rows = [];
          const request = db.transaction(storeName).objectStore(storeName).openCursor();
          request.onsuccess = () => {
            const cursor = request.result;
            if (!cursor) return resolve(rows);
            rows.push({ key: cursor.key, value: cursor.value });
            cursor.continue();
          };
          request.onerror = () => reject(request.error);
        });
      }
      return { version: db.version, stores };
    } finally {
      db.close();
    }
  }, name);
}

/** The parsed JSON of a local-storage entry (full key), or null when missing. */
export async function readLocalJSON(page, key) {
  const text = await page.evaluate((k) => localStorage.getItem(k), key);
  return text === null ? null : JSON.parse(text);
}

/** The level-1 heading of the hub screen on show. */
export function screenHeading(page) {
  return page.locator('#hubPage h1').textContent();
}

/**
 * The new user's road from Welcome: "Continue on this device", then Setup's
 * "Continue", skipping the studio tour that a first visit to Home starts.
 */
export async function enterHome(page) {
  await page.getByRole('button', { name: 'Continue on this device' }).click();
  await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();
  await finishSetup(page);
}

/** Setup's "Continue" to Home, skipping the studio tour that follows. */
export async function finishSetup(page) {
  await page.getByRole('button', { name: 'Continue', exact: true }).click();
  await page.locator('#hubPage').getByRole('heading', { name: 'Home', exact: true }).waitFor();
  // The studio tour shows with Home; the overlay handler of openStudio may have skipped it already.
  await skipTour(page);
}

/**
 * Skips the tour an editor view starts by itself the first time it shows. Call
 * once the view shows: the tour, if any, is on screen by then.
 */
export async function skipTour(page) {
  // A click in the page, not an action: the overlay handler of openStudio may not step in.
  await page.evaluate(() => {
    const card = document.querySelector('.tour-card');
    [...(card?.querySelectorAll('button') ?? [])].find((b) => b.textContent === 'Skip tutorial')?.click();
  });
}

/** The notice as a person sees it: its text and whether it is shown. */
export function notice(page) {
  return page.locator('#toast').evaluate((box) => ({ text: box.textContent, shown: box.classList.contains('show') }));
}

/**
 * Opens a document in the editor as a person would, from any hub screen:
 * Create's "Import an Ovalune project", the file, then "Open project".
 */
export async function importWork(page, doc) {
  await page.getByRole('button', { name: 'Create', exact: true }).first().click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Import an Ovalune project' }).click();
  await (await chooser).setFiles({ name: `${doc.title}.ovalune`, mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
  await page.getByRole('dialog').getByRole('button', { name: 'Open project' }).click();
  // An animation's editor keeps the name hidden.
  await page.locator('#projectName', { hasText: doc.title }).waitFor({ state: 'attached' });
  await page.locator('#art').waitFor();
  await whole(page);
  await skipTour(page);
}

/** The page told that it was hidden or shown again, as a minimised window is. */
export function setHidden(page, hidden) {
  return page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

/** Waits until the open work is whole: a long one shows its first frame before it can be changed. */
export function whole(page) {
  return page.waitForFunction(() => !document.querySelector('#editor .editor-layout').inert);
}

/** From start-up to the editor with the document open. */
export async function openWork(page, doc) {
  await started(page);
  await enterHome(page);
  await importWork(page, doc);
}

/** A PNG data URL of one solid colour, painted by the page's own canvas. */
export function solidPng(page, color, width, height) {
  return page.evaluate(({ color, width, height }) => {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    const ctx = c.getContext('2d');
    ctx.fillStyle = color;
    ctx.fillRect(0, 0, width, height);
    return c.toDataURL('image/png');
  }, { color, width, height });
}

/**
 * The works of a database read by readDatabase, as whole records { key, value:
 * { owner, id, updated, published, revision, data } }: each work's card with its
 * stored parts put together again (data null when they do not fit).
 */
export function workRows(db) {
  if (!db) return [];
  const parts = new Map();
  for (const { value } of db.stores.parts ?? []) {
    const key = JSON.stringify([value.owner, value.id]);
    if (!parts.has(key)) parts.set(key, new Map());
    parts.get(key).set(value.path, value);
  }
  return (db.stores.works ?? []).map(({ key, value }) => {
    const stored = parts.get(JSON.stringify(key)) ?? new Map();
    const root = stored.get('');
    let data = null;
    try {
      // As a file would hold it: the page keeps points compact in memory.
      data = JSON.parse(JSON.stringify(unpack({ head: root.head, parts: new Map(root.paths.map((path) => [path, stored.get(path).text])) })));
    } catch {
      // Shown as null: the test says what it expected.
    }
    const { owner, id, updated, published, revision, pendingTransfer } = value;
    const record = { owner, id, updated, published, revision, data };
    if (pendingTransfer) record.pendingTransfer = pendingTransfer;
    return { key, value: record };
  });
}

/**
 * Before the studio's scripts run (once per browser profile), writes a library
 * the way the previous version of the page stored it: whole records in the
 * store "library" of database version 2. The studio's own opening waits behind it.
 */
export function seedVersion2(records) {
  return (page) => page.addInitScript((rows) => {
    if (sessionStorage.getItem('__v2seeded')) return;
    sessionStorage.setItem('__v2seeded', '1');
    const request = indexedDB.open('ovalune-studio', 2);
    request.onupgradeneeded = () => {
      const db = request.result;
      const library = db.createObjectStore('library', { keyPath: ['owner', 'id'] });
      library.createIndex('owner', 'owner', { unique: false });
      db.createObjectStore('profiles');
      for (const row of rows) library.put(row);
    };
    request.onsuccess = () => request.result.close();
  }, records);
}

/**
 * Before the studio's scripts run, makes every write to the store `storeName`
 * abort its transaction, as a full disk does, while window[flag] is true; the
 * test turns the refusal on only around the action under test.
 */
export function refuseWrites(storeName, flag) {
  return (page) => page.addInitScript(({ storeName, flag }) => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      if (window[flag] && this.name === storeName) this.transaction.abort();
      return request;
    };
  }, { storeName, flag });
}

/** Every record of the library as stored now, newest first. */
export async function storedLibrary(page) {
  return workRows(await readDatabase(page)).map((row) => row.value).sort((a, b) => b.updated - a.updated);
}

/**
 * Saves land after their transaction completes: polls until the stored record
 * that `pick` chooses (the newest by default) holds a work satisfying `check`,
 * and returns that record; fails naming `what` otherwise.
 */
export async function storedRecord(page, check, what, pick = (records) => records[0]) {
  let record;
  for (let tries = 0; tries < 50; tries++) {
    record = pick(await storedLibrary(page));
    if (record && check(record.data)) return record;
    await page.waitForTimeout(100);
  }
  throw new Error(`${what}: stored work is ${JSON.stringify(record?.data)?.slice(0, 400)}`);
}

/** The stored record of the work titled `title`. */
export const titled = (title) => (records) => records.find((r) => r.data.title === title);

/**
 * Size of a picture given as a URL and the colours of its pixels at `points`,
 * decoded by the browser. With `units` ([width, height]) the points are given in
 * those units, for example drawing units of a thumbnail.
 */
export function picturePixels(page, url, points, units = null) {
  return page.evaluate(async ({ url, points, units }) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    return {
      size: [c.width, c.height],
      colors: points.map(([x, y]) => {
        const [px, py] = units ? [Math.round((x * c.width) / units[0]), Math.round((y * c.height) / units[1])] : [x, y];
        return Array.from(ctx.getImageData(px, py, 1, 1).data.slice(0, 3));
      }),
    };
  }, { url, points, units });
}

/** The starter story's scene ids in columns by their distance from its first scene. */
export const starterColumns = [
  ['last-train-1'],
  ['last-train-2', 'last-train-3'],
  ['last-train-4', 'last-train-5'],
  ['last-train-7', 'last-train-6', 'last-train-8'],
  ['last-train-9'],
];

/**
 * Before the studio's scripts run (once per browser profile), writes works and
 * profiles the way the previous version of the page stored them (database
 * version 2): `works` whole records { owner, id, updated, published, data },
 * `profiles` an object of owner key -> profile. The studio's own opening
 * upgrades them.
 */
export function seedDevice({ works = [], profiles = {} }) {
  return (page) => page.addInitScript(({ works, profiles }) => {
    if (sessionStorage.getItem('__deviceSeeded')) return;
    sessionStorage.setItem('__deviceSeeded', '1');
    const request = indexedDB.open('ovalune-studio', 2);
    request.onupgradeneeded = () => {
      const db = request.result;
      const library = db.createObjectStore('library', { keyPath: ['owner', 'id'] });
      library.createIndex('owner', 'owner', { unique: false });
      const stored = db.createObjectStore('profiles');
      for (const row of works) library.put(row);
      for (const [owner, profile] of Object.entries(profiles)) stored.put(profile, owner);
    };
    request.onsuccess = () => request.result.close();
  }, { works, profiles });
}

/** A small valid story document: one scene per text, linked in a line. */
export function storyDoc(title, texts = ['Once upon a time.']) {
  const ids = texts.map((_, i) => `s${i + 1}`);
  return {
    format: 'ovalune',
    version: 1,
    mode: 'story',
    title,
    scenes: texts.map((dialogue, i) => ({
      id: ids[i], name: `Scene ${i + 1}`, dialogue, ending: i === texts.length - 1,
      choices: i < texts.length - 1 ? [{ text: 'Go on', to: ids[i + 1] }] : [],
      paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]],
    })),
  };
}

/** The local-storage entries of a studio signed in to `origin` with a service token answer. */
export function signedInStorage(origin, key, answer) {
  const session = {
    id: answer.user.id, access: answer.access_token, refresh: answer.refresh_token,
    expires: Date.now() + answer.expires_in * 1000, host: origin,
  };
  return {
    'ovalune.service': JSON.stringify({ url: origin, key, callback: '' }),
    'ovalune.session': JSON.stringify(session),
  };
}

/** A profile that has chosen its username and finished first-run setup. */
export const readyProfile = (name, username) => ({ name, bio: '', banner: '', tutorials: {}, setup: true, username });

/** Polls `check` until it gives something truthy (every 100 ms, up to `tries` times). */
export async function until(check, what, tries = 150) {
  for (let i = 0; i < tries; i++) {
    const value = await check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out: ${what}`);
}

// Page side of bench/storage: probes added before the studio's scripts run, and
// the steps that drive the studio as a person would and read what the probes
// saw. Nothing here knows how the studio lays out its database, except reading
// the open work's stored record back to tell when an edit became durable.

// Added with page.addInitScript(installProbes, studioUrl), so it runs again on
// every load of the studio. Times are performance.now() of the page (from
// navigation start).
export function installProbes(studioUrl) {
  // Profiles wait between their turns on a blank page, which needs no probes.
  if (location.href !== studioUrl) return;
  const seen = {
    tasks: [], gaps: [], launchGone: null, homeShown: null,
    editAt: null, editClock: null, clickAt: null, editorReady: null,
  };
  Object.defineProperty(window, '__storageBench', { value: seen });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) seen.tasks.push([entry.startTime, entry.duration]);
  }).observe({ type: 'longtask', buffered: true });
  // Cross-check of the long tasks: how long the page went without a frame.
  let last = 0;
  const frame = (now) => {
    if (last && now - last > 25) seen.gaps.push([last, now - last]);
    last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // The launch screen leaving, and the first time Home shows after it.
  const marks = new MutationObserver(() => {
    const body = document.body;
    if (!body) return;
    if (seen.launchGone === null && !body.classList.contains('launching')) seen.launchGone = performance.now();
    if (seen.launchGone !== null && body.classList.contains('hub-mode')
        && document.querySelector('#hubPage h1')?.textContent === 'Home') {
      seen.homeShown = performance.now();
      marks.disconnect();
    }
  });
  marks.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  // Taken as the edit reaches the page, before the studio's own handler.
  const edited = () => {
    seen.editAt = performance.now();
    seen.editClock = Date.now();
  };
  addEventListener('pointerup', (e) => { if (e.target?.id === 'art') edited(); }, true);
  addEventListener('input', (e) => { if (e.target?.id === 'manuscript' || e.target?.id === 'paper') edited(); }, true);
  addEventListener('click', () => { seen.clickAt = performance.now(); }, true);
}

export const probe = (page, key) => page.evaluate((k) => window.__storageBench[k], key);
export const pageNow = (page) => page.evaluate(() => performance.now());

// The longest long task and the longest frame gap overlapping [from, to].
export async function longest(page, from, to) {
  const worst = await page.evaluate(({ from, to }) => {
    const seen = window.__storageBench;
    const within = (list) => list.filter(([start, length]) => start + length > from && start < to)
      .reduce((max, [, length]) => Math.max(max, length), 0);
    return { task: within(seen.tasks), gap: within(seen.gaps) };
  }, { from, to });
  return { ...worst, max: Math.max(worst.task, worst.gap) };
}

// Waits until `until` (page time) has passed.
export async function waitUntil(page, until) {
  const now = await pageNow(page);
  if (until > now) await page.waitForTimeout(until - now);
}

// Waits until a second passes without a long task or a missed frame (at most 30 s),
// so one edit's after-effects do not land in the next one's figures.
export async function settle(page, quiet = 1000) {
  const start = await pageNow(page);
  for (;;) {
    const { now, lastBusy } = await page.evaluate(() => {
      const seen = window.__storageBench;
      const ends = [...seen.tasks, ...seen.gaps.filter(([, length]) => length > 50)].map(([s, l]) => s + l);
      return { now: performance.now(), lastBusy: Math.max(0, ...ends) };
    });
    if (now - Math.max(lastBusy, start) >= quiet || now - start > 30_000) return;
    await page.waitForTimeout(100);
  }
}

// Create's "Import an Ovalune project", then the file and "Open project", as the
// test helper's importWork does it, with two differences: from the editor,
// Create is reached through the project menu's "New project" (going Home first
// would repaint every cover on each import), and the editor is recognised by the
// work's name in #projectName, which an animation's editor keeps hidden.
export async function importAny(page, doc) {
  if (await page.evaluate(() => document.body.classList.contains('hub-mode'))) {
    await page.getByRole('button', { name: 'Create', exact: true }).first().click();
  } else {
    await page.locator('#projectMenu').click();
    await page.getByRole('dialog').getByRole('button', { name: 'New project' }).click();
  }
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Import an Ovalune project' }).click();
  await (await chooser).setFiles({ name: `${doc.title}.ovalune`, mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
  await page.getByRole('dialog').getByRole('button', { name: 'Open project' }).click();
  await page.waitForFunction((title) => !document.body.classList.contains('hub-mode')
    && document.getElementById('projectName').textContent === title
    && !document.querySelector('#editor .editor-layout').inert, doc.title);
}

/** The Home card of the work titled `title`. */
export const card = (page, title) => page.locator('#hubPage .work-card', { has: page.getByText(title, { exact: true }) });

// Opens a work from its Home card and returns how long from the click until the
// editor shows it: the hub gone, #projectName the title, and #art visible and not
// one plain colour (or a story's manuscript visible with its text), checked on
// every frame by the page itself.
export async function openFromHome(page, title) {
  await page.evaluate((title) => {
    const seen = window.__storageBench;
    seen.clickAt = null;
    seen.editorReady = null;
    const art = document.getElementById('art');
    const painted = () => {
      const { data } = art.getContext('2d').getImageData(0, 0, art.width, art.height);
      const step = 4 * 97;
      for (let i = step; i < data.length; i += step) {
        if (Math.abs(data[i] - data[0]) + Math.abs(data[i + 1] - data[1]) + Math.abs(data[i + 2] - data[2]) > 24) return true;
      }
      return false;
    };
    // Stories open in the writing view, where the manuscript shows instead of the canvas.
    const manuscript = document.getElementById('manuscript');
    const check = () => {
      const editor = !document.body.classList.contains('hub-mode')
        && document.getElementById('projectName').textContent === title;
      const shown = (art.checkVisibility() && painted()) || (manuscript.checkVisibility() && manuscript.value !== '');
      if (editor && shown) seen.editorReady = performance.now();
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }, title);
  await card(page, title).click();
  await page.waitForFunction(() => window.__storageBench.editorReady !== null, null, { timeout: 120_000 });
  const { clickAt, editorReady } = await page.evaluate(() => window.__storageBench);
  return { clickAt, shownAt: editorReady, open: editorReady - clickAt };
}

// Where the work titled `title` is stored: the store that holds the works
// (today's "library", or "works" after the rework) and the record's key. The
// title is looked for in the record or one level down (today in its `data`), in
// that store first and then in the others, whose key the works store is then
// read by. Reads every record once; later polls read only this one.
export function findStored(page, title) {
  return page.evaluate(async (title) => {
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open('ovalune-studio');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    try {
      const works = db.objectStoreNames.contains('works') ? 'works' : 'library';
      const titleOf = (record) => record?.title
        ?? Object.values(record ?? {}).find((v) => v && typeof v === 'object' && typeof v.title === 'string')?.title;
      const search = (name) => new Promise((resolve, reject) => {
        const request = db.transaction(name).objectStore(name).openCursor();
        request.onsuccess = () => {
          const cursor = request.result;
          if (!cursor || titleOf(cursor.value) === title) resolve(cursor?.primaryKey ?? null);
          else cursor.continue();
        };
        request.onerror = () => reject(request.error);
      });
      const others = [...db.objectStoreNames].filter((name) => name !== works);
      for (const name of [works, ...others]) {
        const key = await search(name);
        if (key !== null) return { store: works, titledIn: name, version: db.version, key };
      }
      return { store: works, version: db.version, key: null };
    } finally {
      db.close();
    }
  }, title);
}

// Polls the stored record until its `updated` reaches the last edit's clock time.
// Each poll's read transaction waits behind any write to the store begun before
// it, so a cheap count first marks when the reading could start: that is the
// time reported. Returns ms from the edit, or null after `limit` ms.
export async function durableAfter(page, where, limit = 30_000) {
  const editClock = await probe(page, 'editClock');
  for (;;) {
    const seen = await page.evaluate(async ({ store, key }) => {
      const db = await new Promise((resolve, reject) => {
        const request = indexedDB.open('ovalune-studio');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      try {
        return await new Promise((resolve, reject) => {
          const s = db.transaction(store).objectStore(store);
          let at = 0;
          s.count().onsuccess = () => { at = Date.now(); };
          const read = s.get(key);
          read.onsuccess = () => resolve({ at, updated: Number(read.result?.updated), revision: read.result?.revision });
          read.onerror = () => reject(read.error);
        });
      } finally {
        db.close();
      }
    }, where);
    if (seen.updated >= editClock) return { after: seen.at - editClock, revision: seen.revision };
    if (seen.at - editClock > limit) return { after: null };
    await page.waitForTimeout(20);
  }
}

// Two forced collections through the DevTools protocol; with `heap`, the JS heap
// in use after them.
export async function collectGarbage(page, heap = false) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    return heap ? (await cdp.send('Runtime.getHeapUsage')).usedSize : undefined;
  } finally {
    await cdp.detach();
  }
}

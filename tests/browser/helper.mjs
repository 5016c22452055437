// Opens the built single-file studio from disk in Debian's Chromium, as the
// launcher does, with a fresh profile per call. Records every request the
// page makes besides loading itself; the page alone should make none.
import { mkdtempSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pagePath = join(root, 'build', 'studio.html');
export const pageUrl = pathToFileURL(pagePath).href;
const shots = join(root, 'build', 'test-shots');

const chromiumArgs = [
  '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

/**
 * Starts a browser with a fresh profile. Options:
 *  - local: object of local-storage entries (full keys) written before load
 *  - session: object of session-storage entries written before load
 *  - noIndexedDB: remove IndexedDB before any page script runs
 *  - clock: install Playwright's clock before load (drive timers with page.clock)
 *  - reducedMotion: 'reduce' | 'no-preference'
 *  - viewport: { width, height }
 */
export async function openStudio(options = {}) {
  if (!existsSync(pagePath)) throw new Error(`${pagePath} is missing: build first (cmake --build build)`);
  const profile = mkdtempSync(join(tmpdir(), 'ovalune-profile-'));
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
    { local: options.local, session: options.session, noIndexedDB: options.noIndexedDB },
  );
  if (options.clock) await page.clock.install();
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
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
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

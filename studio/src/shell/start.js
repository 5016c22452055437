// Start-up: runs once after the page's scripts have loaded. The launch screen
// covers the page until both start-up and the splash time are done, so the
// first screen is built out of sight.
import { $ } from './dom.js';
import { toast } from './notices.js';
import { navigate } from './nav.js';
import { reducedMotion, setPrefs } from './prefs.js';
import { store, setupStorage } from './storage.js';

const splashTime = 600;

// `prepare`: the features' own start-up steps, run in order once storage is open
// (each reports its own lesser failures); `firstScreen`: resolves with the screen
// to show first, loading the account when there is one.
export async function start({ prepare = [], firstScreen }) {
  // Marks for measuring: start-up should end before the splash time does.
  performance.mark('studio-start');
  const splash = new Promise((resolve) => setTimeout(resolve, reducedMotion() ? 0 : splashTime));
  try {
    setPrefs();
    await setupStorage();
    for (const step of prepare) await step();
    navigate(await firstScreen());
    performance.mark('studio-ready');
    if (!store.db) toast('Device storage is unavailable. Export projects before closing.');
  } catch {
    navigate('Welcome');
    toast('Could not load the workspace. Check your device storage.');
  }
  await splash;
  $('launchScreen')?.remove();
  document.body.classList.remove('launching');
}
